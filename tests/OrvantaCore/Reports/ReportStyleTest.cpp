/*
 * Checks how report styles are registered, looked up by identifier and scaled, and which fonts,
 * colours, spacing and text attributes they hand out. A style class is the registry's entry: it
 * carries the identifier and the menu name, and creates the style that a test then questions.
 * Sizes and spacing are compared between styles, or between a scaled and an unscaled style of one
 * kind, with few fixed numbers. The registry is shared by the tests of one run and nothing here
 * takes a class out again, so no test may count on the built-in styles being alone in it.
 */
#include "OrvantaCore/Reports/BaseReportGeneratorBaseStyle.h"

#include "Platform/UI/AttributedString.h"
#include "ReportDrawingSupport.h"

#include <QFontInfo>

#include <cmath>

namespace ReportStyleTestDetail {

// The order matters twice: it is the menu order expected of the registry, and tests pick styles by
// position, 0 for light, 1 for classic, 2 for modern and 3 for high contrast.
const QStringList kBuiltIns = {
    QStringLiteral("BaseReportGeneratorLightStyle"),
    QStringLiteral("BaseReportGeneratorClassicStyle"),
    QStringLiteral("BaseReportGeneratorModernStyle"),
    QStringLiteral("BaseReportGeneratorHighContrastStyle"),
};

// The loops over roles check what is listed here, so a new role goes untested until it is added.
const QList<ReportTextRole> kRoles = {
    ReportTextRole::Title,   ReportTextRole::Subtitle,    ReportTextRole::Heading1,  ReportTextRole::Heading2,
    ReportTextRole::Heading3, ReportTextRole::Body,       ReportTextRole::Small,     ReportTextRole::Caption,
    ReportTextRole::TableHeader, ReportTextRole::TableBody, ReportTextRole::Endnote,
};

// Gives null for an identifier that is not registered. The tests use the result unchecked, so they
// pass names from kBuiltIns. Two calls with one name must give independent styles, or scaling one
// would change the reference it is compared with.
Platform::Ref<BaseReportGeneratorBaseStyle> styleNamed(const QString& identifier)
{
    const ReportStyleClass* styleClass = BaseReportGeneratorBaseStyle::styleClassForIdentifier(identifier);
    return styleClass ? styleClass->create() : nullptr;
}

// A style of the tests' own, to register.
class PlainStyle : public BaseReportGeneratorBaseStyle {
public:
    QString identifier() const override { return QStringLiteral("ReportStyleTestPlainStyle"); }

protected:
    QFont baseFontForRole(ReportTextRole) const override { return reportFont(QStringLiteral("Liberation Sans"), 10); }
};

// All instances share one identifier and differ in their display name, so a second registration
// collides with the first and the name tells which of the two the registry holds.
class PlainStyleClass : public ReportStyleClass {
public:
    explicit PlainStyleClass(QString name) : name_(std::move(name)) {}
    QString identifier() const override { return QStringLiteral("ReportStyleTestPlainStyle"); }
    QString displayName() const override { return name_; }
    Platform::Ref<BaseReportGeneratorBaseStyle> create() const override
    {
        return Platform::Ref<BaseReportGeneratorBaseStyle>(new PlainStyle);
    }

private:
    QString name_;
};

} // namespace ReportStyleTestDetail

using namespace ReportStyleTestDetail;

TEST(ReportStyleTest, TheBuiltInStylesComeFirstInMenuOrderAndAreNamedByClass)
{
    const QList<const ReportStyleClass*> classes = BaseReportGeneratorBaseStyle::allAvailableStyleClasses();
    // More classes than the built-in ones are fine, as another test may have registered its own.
    // Fewer must stop the test here, before at(i) runs past the end.
    ASSERT_GE(classes.size(), kBuiltIns.size());
    for (qsizetype i = 0; i < kBuiltIns.size(); ++i) {
        EXPECT_EQ(classes.at(i)->identifier(), kBuiltIns.at(i));
        EXPECT_EQ(classes.at(i)->create()->identifier(), kBuiltIns.at(i));
        // Compares pointers: the lookup has to find the very object that the list holds.
        EXPECT_EQ(BaseReportGeneratorBaseStyle::styleClassForIdentifier(kBuiltIns.at(i)), classes.at(i));
    }
}

TEST(ReportStyleTest, AnUnknownIdentifierHasNoClassAndTheLightStyleStandsIn)
{
    // The last identifier differs from the light style's in the case of its first letter alone, so
    // the lookup must be case-sensitive.
    for (const QString& identifier : {QStringLiteral("NoSuchStyle"), QString(), QStringLiteral("baseReportGeneratorLightStyle")})
        EXPECT_EQ(BaseReportGeneratorBaseStyle::styleClassForIdentifier(identifier), nullptr) << identifier.toStdString();
    EXPECT_EQ(BaseReportGeneratorBaseStyle::defaultStyle()->identifier(), kBuiltIns.first());
    EXPECT_EQ(BaseReportGeneratorBaseStyle::styleForIdentifier(QStringLiteral("NoSuchStyle"))->identifier(), kBuiltIns.first());
    // Asks for the modern style on purpose: with the light one, a lookup that fell back every time
    // would pass too.
    EXPECT_EQ(BaseReportGeneratorBaseStyle::styleForIdentifier(kBuiltIns.at(2))->identifier(), kBuiltIns.at(2));
}

TEST(ReportStyleTest, DisplayNamesComeFromTheFrameworksReportTable)
{
    // The nesting is framework, table, key, text. The tables need a named variable that lives to
    // the end of the test, since a temporary would be destroyed before the names are asked for.
    ReportDrawingSupport::ScopedStringTables tables({{QStringLiteral("OrvantaCore"),
                                                   {{QStringLiteral("CoreReports"),
                                                     {{QStringLiteral("_ReportStyle_Light"), QStringLiteral("Hell")},
                                                      {QStringLiteral("_ReportStyle_Classic"), QStringLiteral("Klassisch")}}}}}});
    EXPECT_EQ(BaseReportGeneratorBaseStyle::styleClassForIdentifier(kBuiltIns.at(0))->displayName(), QStringLiteral("Hell"));
    EXPECT_EQ(BaseReportGeneratorBaseStyle::styleClassForIdentifier(kBuiltIns.at(1))->displayName(), QStringLiteral("Klassisch"));
}

TEST(ReportStyleTest, RegisteringAgainReplacesTheClassInItsPlace)
{
    BaseReportGeneratorBaseStyle::registerStyleClass(std::make_unique<PlainStyleClass>(QStringLiteral("First")));
    const qsizetype count = BaseReportGeneratorBaseStyle::allAvailableStyleClasses().size();
    const qsizetype place = BaseReportGeneratorBaseStyle::allAvailableStyleClasses().indexOf(
        BaseReportGeneratorBaseStyle::styleClassForIdentifier(QStringLiteral("ReportStyleTestPlainStyle")));
    // indexOf() gives -1 for a class that is not in the list, so this catches a failed
    // registration as well as one placed among the built-in styles.
    ASSERT_GE(place, kBuiltIns.size());

    BaseReportGeneratorBaseStyle::registerStyleClass(std::make_unique<PlainStyleClass>(QStringLiteral("Second")));
    // Read anew, because the entry at place must now be the second class, while the unchanged
    // count shows that it was not appended.
    const QList<const ReportStyleClass*> classes = BaseReportGeneratorBaseStyle::allAvailableStyleClasses();
    EXPECT_EQ(classes.size(), count);
    EXPECT_EQ(classes.at(place)->displayName(), QStringLiteral("Second"));
    // Nothing without an identifier gets in.
    BaseReportGeneratorBaseStyle::registerStyleClass(nullptr);
    EXPECT_EQ(BaseReportGeneratorBaseStyle::allAvailableStyleClasses().size(), count);
}

TEST(ReportStyleTest, FontScalingScalesEverySizeOfEveryStyleWithinItsBounds)
{
    struct Case {
        double asked;
        double applied;
    };
    // The bounds are 0.25 and 4, both allowed themselves. Values beyond them are pulled to the
    // nearer bound, not refused: 0.1 and -2 become 0.25, and 10 becomes 4.
    const Case cases[] = {{1.0, 1.0}, {1.5, 1.5}, {0.8, 0.8}, {0.1, 0.25}, {0.25, 0.25}, {4.0, 4.0}, {10.0, 4.0}, {-2.0, 0.25}};
    for (const QString& identifier : kBuiltIns) {
        // Stays at the normal scaling throughout, as the base for the sizes and spacing expected
        // below.
        const auto reference = styleNamed(identifier);
        for (const Case& c : cases) {
            const auto style = styleNamed(identifier);
            style->setFontScaling(c.asked);
            EXPECT_DOUBLE_EQ(style->fontScaling(), c.applied) << identifier.toStdString() << " asked " << c.asked;
            for (ReportTextRole role : kRoles) {
                const int normal = reference->fontForRole(role).pixelSize();
                // Pixel sizes are whole numbers, rounded with halves going up: 10 pixels at 0.25
                // are 2.5 and become 3. The floor of 1 is there because QFont takes no pixel size
                // of zero. Spacing is not rounded, so it is compared as a plain product further
                // down.
                EXPECT_EQ(style->fontForRole(role).pixelSize(), std::max(1, int(std::lround(normal * c.applied))))
                    << identifier.toStdString() << " role " << int(role) << " asked " << c.asked;
                EXPECT_EQ(style->fontForRole(role).family(), reference->fontForRole(role).family());
            }
            EXPECT_DOUBLE_EQ(style->paragraphSpacing(), reference->paragraphSpacing() * c.applied);
            EXPECT_DOUBLE_EQ(style->sectionSpacing(), reference->sectionSpacing() * c.applied);
        }
    }
}

TEST(ReportStyleTest, ScalingThatIsNoNumberKeepsTheScaling)
{
    const auto style = BaseReportGeneratorBaseStyle::defaultStyle();
    // Starts from 2 rather than 1, so that keeping the scaling can be told from resetting it.
    // Infinity is ignored like NaN, not pulled to the upper bound of 4 as the finite 10 is.
    style->setFontScaling(2);
    style->setFontScaling(std::nan(""));
    style->setFontScaling(INFINITY);
    EXPECT_DOUBLE_EQ(style->fontScaling(), 2);
}

TEST(ReportStyleTest, EveryRoleOfEveryStyleIsSetInTheApplicationsFonts)
{
    for (const QString& identifier : kBuiltIns) {
        const auto style = styleNamed(identifier);
        for (ReportTextRole role : kRoles) {
            const QFont font = style->fontForRole(role);
            // Resolved, not just asked for: the layout must measure alike everywhere.
            const QString family = QFontInfo(font).family();
            // QFontInfo reports the font really used, so this also fails where the Liberation
            // fonts are not available and Qt substitutes another.
            EXPECT_TRUE(family == QLatin1String("Liberation Sans") || family == QLatin1String("Liberation Serif"))
                << identifier.toStdString() << " role " << int(role) << ": " << family.toStdString();
            EXPECT_GE(font.pixelSize(), 9) << identifier.toStdString() << " role " << int(role);
            EXPECT_TRUE(style->textColorForRole(role).isValid());
        }
        // Running text is smaller than every heading, headings shrink by level.
        EXPECT_GT(style->fontForRole(ReportTextRole::Title).pixelSize(), style->fontForRole(ReportTextRole::Heading1).pixelSize());
        EXPECT_GT(style->fontForRole(ReportTextRole::Heading1).pixelSize(), style->fontForRole(ReportTextRole::Heading2).pixelSize());
        // The one step that may be level: the second and third headings can share a size, while
        // the other steps must be strict.
        EXPECT_GE(style->fontForRole(ReportTextRole::Heading2).pixelSize(), style->fontForRole(ReportTextRole::Heading3).pixelSize());
        EXPECT_GT(style->fontForRole(ReportTextRole::Heading3).pixelSize(), style->fontForRole(ReportTextRole::Body).pixelSize());
    }
}

TEST(ReportStyleTest, TheHighContrastStyleIsLargerAndBlackOnWhite)
{
    const auto light = styleNamed(kBuiltIns.at(0));
    const auto contrast = styleNamed(kBuiltIns.at(3));
    for (ReportTextRole role : kRoles) {
        EXPECT_GT(contrast->fontForRole(role).pixelSize(), light->fontForRole(role).pixelSize()) << int(role);
        EXPECT_EQ(contrast->textColorForRole(role), QColor(Qt::black)) << int(role);
    }
    EXPECT_EQ(contrast->colorWithKey(RuleColorKey), QColor(Qt::black));
    EXPECT_GT(contrast->tableBorderWidth(), light->tableBorderWidth());
}

TEST(ReportStyleTest, EveryStyleAnswersTheBookColoursAndNoColourForAnUnknownKey)
{
    // Goes through the registered classes, not just kBuiltIns. PlainStyle is among them if its
    // test ran earlier, and as it defines no colours itself, the base class has to supply them.
    for (const ReportStyleClass* styleClass : BaseReportGeneratorBaseStyle::allAvailableStyleClasses()) {
        const auto style = styleClass->create();
        for (const QString& key : {BookChapterTitleColorKey, BookSectionTitleColorKey, RuleColorKey, LinkColorKey, AccentColorKey})
            EXPECT_TRUE(style->colorWithKey(key).isValid()) << styleClass->identifier().toStdString() << " " << key.toStdString();
        // An invalid QColor is the answer for no colour, so callers can tell it from black.
        EXPECT_FALSE(style->colorWithKey(QStringLiteral("NoSuchColorKey")).isValid()) << styleClass->identifier().toStdString();
    }
    // The shading is a matter of the style: none in the classic one, some in the light one.
    EXPECT_FALSE(styleNamed(kBuiltIns.at(1))->colorWithKey(TableHeaderBackgroundColorKey).isValid());
    EXPECT_TRUE(styleNamed(kBuiltIns.at(0))->colorWithKey(TableHeaderBackgroundColorKey).isValid());
}

TEST(ReportStyleTest, AttributesOfARoleCarryItsScaledFontColourAndParagraph)
{
    const auto style = styleNamed(kBuiltIns.at(1));
    style->setFontScaling(2);
    struct Case {
        ReportTextRole role;
        Platform::TextAlignment alignment;
    };
    // These alignments are the classic style's. Natural leaves the side to the direction of the
    // text, which a fixed left would not.
    const Case cases[] = {
        {ReportTextRole::Title, Platform::TextAlignment::Center},
        {ReportTextRole::Heading1, Platform::TextAlignment::Natural},
        {ReportTextRole::Body, Platform::TextAlignment::Justified},
        {ReportTextRole::Caption, Platform::TextAlignment::Center},
    };
    for (const Case& c : cases) {
        const QVariantMap attributes = style->attributesForRole(c.role);
        EXPECT_EQ(attributes.value(Platform::AttributeName::Font).value<QFont>(), style->fontForRole(c.role));
        EXPECT_EQ(attributes.value(Platform::AttributeName::ForegroundColor).value<QColor>(), style->textColorForRole(c.role));
        const auto paragraph = attributes.value(Platform::AttributeName::ParagraphStyle).value<Platform::ParagraphStyle>();
        EXPECT_EQ(paragraph.alignment, c.alignment) << int(c.role);
    }
    // Spacing after running text follows the scaling with the text.
    const auto normal = styleNamed(kBuiltIns.at(1));
    const auto body = [](const BaseReportGeneratorBaseStyle& s) {
        return s.attributesForRole(ReportTextRole::Body).value(Platform::AttributeName::ParagraphStyle).value<Platform::ParagraphStyle>();
    };
    // Needed for the doubling check that follows: a spacing of 0 would pass it, since twice 0 is
    // 0.
    EXPECT_GT(body(*normal).paragraphSpacing, 0);
    EXPECT_DOUBLE_EQ(body(*style).paragraphSpacing, 2 * body(*normal).paragraphSpacing);
    EXPECT_DOUBLE_EQ(body(*style).lineSpacing, 2 * body(*normal).lineSpacing);
}
