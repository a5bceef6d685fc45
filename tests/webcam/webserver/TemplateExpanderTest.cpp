// Filling in a page's tags piece by piece gives the page a whole replacement would, wherever
// the pieces are cut.
#include "webcam/webserver/TemplateExpander.h"

#include <gtest/gtest.h>

using namespace webserver;

namespace {

// No value contains a tag, so the order of the replacements does not change the result.
const std::vector<std::pair<QByteArray, QByteArray>> Tags = {
    {"<%ip%>", "192.0.2.7:8080/"},
    {"<%time$%>", "09:05:04"},
    {"<%date$%>", "03-07-2026"},
    {"<%remoteip%>", "198.51.100.9"},
};

// The yardstick for the expander: works on its own copy of the page with all of it in memory.
QByteArray replacedWhole(QByteArray page) {
    for (const auto &[tag, value] : Tags)
        page.replace(tag, value);
    return page;
}

// Cuts must rise and lie within the page. Two equal cuts, or one at 0, hand the expander an empty
// piece. The call to finish has to come last, as it gives back text still held as a possible tag,
// such as <%remot at the end of a page.
QByteArray expandedInPieces(const QByteArray &page, const std::vector<qsizetype> &cuts) {
    TemplateExpander expander(Tags);
    QByteArray out;
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        out += expander.expand(page.mid(from, cut - from));
        from = cut;
    }
    out += expander.expand(page.mid(from));
    return out + expander.finish();
}

} // namespace

TEST(TemplateExpander, EveryCutGivesTheWholeReplacement) {
    // The second page has false starts, such as <%remote running into a real tag.
    const QByteArray pages[] = {
        "<p>ip=<%ip%> time=<%time$%> date=<%date$%> remote=<%remoteip%></p>",
        "<%ip%><%ip%><<%%ip%>%><%remote<%time$%>",
        "ends in a half tag <%remot",
        "ends in a lone <",
        "<% not a tag %> 100% <b>",
        "",
    };
    for (const QByteArray &page : pages) {
        SCOPED_TRACE(page.data());
        const QByteArray expected = replacedWhole(page);
        EXPECT_EQ(expandedInPieces(page, {}), expected);
        for (qsizetype cut = 0; cut <= page.size(); ++cut)
            EXPECT_EQ(expandedInPieces(page, {cut}), expected) << cut;
        // With two cuts a tag can be spread over three pieces: cuts at 2 and 5 split <%time$%>
        // into <%, tim and e$%>.
        for (qsizetype first = 0; first <= page.size(); ++first)
            for (qsizetype second = first; second <= page.size(); ++second)
                ASSERT_EQ(expandedInPieces(page, {first, second}), expected)
                    << first << " " << second;
    }
}
