/*
 * Fills three menus with localized titles and hands out copies of them. Each public function keeps
 * its own static pointer and passes it by reference, with a title function and a count, to one
 * shared helper. The helper builds the menu through that pointer when it is null and otherwise
 * goes straight to the copy.
 */
#include "Classes/SharedSubViews/SourceRelationMenus.h"

#include "OrvantaCore/Model/Source.h"
#include "Platform/UI/Menu.h"

#include <QCoreApplication>
#include <QPointer>

namespace SourceRelationMenusDetail {

// The kept menu lives as long as the application (its Qt parent), so nothing
// outlives Qt; a menu gone with an earlier application is built anew.
Platform::Menu* copyOfKeptMenu(QPointer<Platform::Menu>& kept, QString (*title)(qint64), qint64 count)
{
    if (!kept) {
        kept = new Platform::Menu(QString(), QCoreApplication::instance());
        // Tags run from 0 to count - 1: a count of 3 gives items tagged 0, 1 and 2.
        for (qint64 value = 0; value < count; ++value)
            kept->addItemWithTitle(title(value))->setTag(value);
    }
    return kept->copy();
}

} // namespace SourceRelationMenusDetail

namespace SourceRelationMenus {

Platform::Menu* sourceRelationQualityMenu()
{
    // Local to this function because the helper only tests for null: a pointer shared with the
    // other two would return whichever menu was built first.
    static QPointer<Platform::Menu> kept;
    return SourceRelationMenusDetail::copyOfKeptMenu(kept, &SourceRelation::localizedStringForSourceRelationQuality,
                                                     SourceRelation::qualityCount);
}

Platform::Menu* sourceRelationInformationMenu()
{
    static QPointer<Platform::Menu> kept;
    return SourceRelationMenusDetail::copyOfKeptMenu(kept, &SourceRelation::localizedStringForSourceRelationInformation,
                                                     SourceRelation::informationCount);
}

Platform::Menu* sourceRelationEvidenceMenu()
{
    static QPointer<Platform::Menu> kept;
    return SourceRelationMenusDetail::copyOfKeptMenu(kept, &SourceRelation::localizedStringForSourceRelationEvidence,
                                                     SourceRelation::evidenceCount);
}

} // namespace SourceRelationMenus
