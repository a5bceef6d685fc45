/*
 * Checks how a member table routes calls, by member number and kind of call, to lambdas working on
 * a small test object. One table serves all the tests, and each call is given its own Gauge, so no
 * level or label carries over. Members 1 and 2 set the same field and differ in whether the
 * caller's argument is changed, while member 3 covers optional arguments. Failures come out of
 * invoke() as a thrown RuntimeError, which errorOf() turns into a number to compare.
 */
#include "platform/com/Dispatch.h"
#include "platform/basic/RuntimeError.h"

#include <gtest/gtest.h>

namespace {

struct Gauge {
    int level = 0;
    QString lastLabel;
};

const com::MemberTable<Gauge> &table() {
    static const auto members =
        com::MemberTable<Gauge>()
            .propertyByReference(
                1, [](Gauge &g) { return QVariant(g.level); },
                [](Gauge &g, QVariant &value) {
                    // The clamped value goes back into the argument as well: writing 150 stores
                    // 100 and leaves 100 with the caller.
                    g.level = std::clamp(value.toInt(), 0, 100);
                    value = g.level;
                })
            .property(
                2, [](Gauge &g) { return QVariant(g.level); },
                [](Gauge &g, const QVariant &value) { g.level = value.toInt(); })
            .method(3, 1, 2, [](Gauge &g, QVariantList &arguments) {
                // A missing second argument reads as "-", so {"a"} gives "a-". The size returned
                // below shows that the list was not padded up to the maximum.
                g.lastLabel = arguments.value(0).toString() + arguments.value(1, "-").toString();
                return QVariant(static_cast<int>(arguments.size()));
            });
    return members;
}

int errorOf(com::DispId member, com::InvokeKind kind, QVariantList arguments) {
    Gauge gauge;
    try {
        table().invoke(gauge, member, kind, arguments);
    } catch (const basic::RuntimeError &error) {
        // Zero is left to mean that nothing was thrown.
        return error.number();
    }
    return 0;
}

TEST(Dispatch, ByReferenceWriteHandsTheStoredValueBack) {
    struct Row {
        int written;
        int stored;
        int backInCaller;
    } const rows[] = {{150, 100, 100}, {-5, 0, 0}, {42, 42, 42}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.written);
        Gauge gauge;
        // A named list, because invoke() writes the stored value back into it and the test reads
        // it afterwards.
        QVariantList arguments{r.written};
        table().invoke(gauge, 1, com::InvokeKind::PropertyPut, arguments);
        EXPECT_EQ(gauge.level, r.stored);
        EXPECT_EQ(arguments.front().toInt(), r.backInCaller);
    }
}

TEST(Dispatch, PlainWriteLeavesTheCallersValue) {
    Gauge gauge;
    QVariantList arguments{150};
    table().invoke(gauge, 2, com::InvokeKind::PropertyPut, arguments);
    EXPECT_EQ(gauge.level, 150);
    EXPECT_EQ(arguments.front().toInt(), 150);
}

TEST(Dispatch, OptionalArgumentsAreCountedWithinTheirRange) {
    Gauge gauge;
    QVariantList one{"a"};
    EXPECT_EQ(table().invoke(gauge, 3, com::InvokeKind::Method, one).toInt(), 1);
    EXPECT_EQ(gauge.lastLabel, "a-");
    QVariantList two{"a", "b"};
    EXPECT_EQ(table().invoke(gauge, 3, com::InvokeKind::Method, two).toInt(), 2);
    EXPECT_EQ(gauge.lastLabel, "ab");
    EXPECT_EQ(errorOf(3, com::InvokeKind::Method, {}), com::ErrWrongArgumentCount);
    EXPECT_EQ(errorOf(3, com::InvokeKind::Method, {1, 2, 3}), com::ErrWrongArgumentCount);
    EXPECT_EQ(errorOf(9, com::InvokeKind::Method, {}), com::ErrMemberNotFound);
    // Member 3 exists, but only as a method; reading it as a property counts as not found, just
    // like the unknown number 9.
    EXPECT_EQ(errorOf(3, com::InvokeKind::PropertyGet, {}), com::ErrMemberNotFound);
}

} // namespace
