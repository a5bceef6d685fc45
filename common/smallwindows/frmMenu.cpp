/*
 * Builds the tray menu and hands its clicks to the program's two callbacks. Configure stores those
 * callbacks for the default constructor, which copies them into the form, so Configure has to run
 * first; a later call does not reach a form already built.
 */
#include "common/smallwindows/frmMenu.h"

#include "platform/ui/MenuArray.h"

#include <QMenu>
#include <optional>

namespace smallwindows {

namespace {

std::optional<TrayMenuActions> &configuredActions() {
    static std::optional<TrayMenuActions> actions;
    return actions;
}

} // namespace

void frmMenu::Configure(const TrayMenuActions &actions) {
    configuredActions() = actions;
}

frmMenu::frmMenu()
    : frmMenu(configuredActions().value_or(TrayMenuActions{})) {}

frmMenu::frmMenu(TrayMenuActions actions, QWidget *parent)
    : QWidget(parent)
    , MasterMenu(new QMenu(QStringLiteral("Menu"), this))
    , Mmenu(new ui::MenuArray(MasterMenu))
    , actions_(std::move(actions)) {
    // The order of these calls must match the Item enum, because the enabling below and
    // Mmenu_Click both go by position.
    Mmenu->addItem(QStringLiteral("About..."));
    Mmenu->addItem(QStringLiteral("-"));
    Mmenu->addItem(QStringLiteral("Exit"));
    // A command the program has not given stays unavailable rather than doing nothing.
    Mmenu->item(About)->setEnabled(bool(actions_.ShowAbout));
    Mmenu->item(Exit)->setEnabled(bool(actions_.UnloadAllForms));
    Mmenu->Click = [this](int index) { Mmenu_Click(index); };
}

void frmMenu::Mmenu_Click(int index) {
    if (index == About && actions_.ShowAbout) actions_.ShowAbout();
    if (index == Exit && actions_.UnloadAllForms) actions_.UnloadAllForms();
}

} // namespace smallwindows
