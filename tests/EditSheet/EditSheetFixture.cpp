/*
 * Holds the single table of section specs, created on first use.
 */
#include "EditSheetFixture.h"

namespace EditSheetFixtureDetail {

QHash<QString, SectionSpec>& sectionSpecs()
{
    static QHash<QString, SectionSpec> specs;
    return specs;
}

} // namespace EditSheetFixtureDetail

#include "moc_EditSheetFixture.cpp"
