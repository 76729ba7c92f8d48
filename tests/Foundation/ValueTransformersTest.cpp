/*
 * Checks the registered value transformers through the same lookup by name that callers use, so
 * registration and conversion are tested together. The numeric and coordinate cases feed in
 * numbers and strings and compare both value and result type. The localization cases swap in a
 * temporary resources directory with two small string tables, which shows the order in which the
 * tables are searched. The tests share one set of transformer instances, registered on first use.
 */
#include "Classes/Foundation/ValueTransformers.h"
#include "OrvantaCore/Model/Place.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/Localization.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Platform;

namespace ValueTransformersTestSupport {

// The tests pick transformers by position in this list, so a new name goes at the end; reordering
// would hand a test the wrong transformer.
const QStringList kNames = {
    QStringLiteral("MultiplyByFiveValueTransformer"),
    QStringLiteral("LocalizedStringForKeyValueTransformer"),
    QStringLiteral("NumberFromStringValueTransformer"),
    QStringLiteral("CoordinateLatitudeValueTransformer"),
    QStringLiteral("CoordinateLongitudeValueTransformer"),
};

// The initialiser of a function-local static runs once, on the first call, and the comma
// expression turns the registration call into a value it can hold.
ValueTransformer* transformer(int index)
{
    // Registering again replaces the instances, so register once per run.
    static const bool registered = (registerFoundationValueTransformers(), true);
    (void)registered;
    return ValueTransformer::valueTransformerForName(kNames.at(index));
}

// String tables of their own: the main bundle's default table and the
// framework's event strings.
class LocalizedStringTransformerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Read before the directory is replaced, so that TearDown can put the old one back for
        // later tests.
        previous_ = AppPaths::resourcesDirectoryForTesting();
        const QString root = Testing::testRoot() + QStringLiteral("/resources");
        write(root + QStringLiteral("/strings/main/Localizable.json"), R"({"_Birth": "Born", "_Both": "Main text"})");
        write(root + QStringLiteral("/strings/OrvantaCore/CoreEventStrings.json"),
              R"({"_Both": "Framework text", "_Burial": "Buried"})");
        AppPaths::setResourcesDirectoryForTesting(root);
        // The reset follows the switch, so tables cached from the former directory are not used
        // for these lookups.
        resetLocalizationCache();
    }
    void TearDown() override
    {
        AppPaths::setResourcesDirectoryForTesting(previous_);
        resetLocalizationCache();
    }
    static void write(const QString& path, const char* json)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // A failed ASSERT returns from this helper only; SetUp carries on. The QFile destructor
        // closes the file, so its text is on disk before any lookup.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }
    QString previous_;
};

} // namespace ValueTransformersTestSupport

using namespace ValueTransformersTestSupport;

TEST(ValueTransformers, RegisteredUnderTheirClassNamesAndOneWayOnly)
{
    for (int i = 0; i < kNames.size(); ++i) {
        ValueTransformer* t = transformer(i);
        ASSERT_NE(t, nullptr) << kNames.at(i).toStdString();
        EXPECT_FALSE(t->allowsReverseTransformation()) << kNames.at(i).toStdString();
    }
    EXPECT_NE(dynamic_cast<MultiplyByFiveValueTransformer*>(transformer(0)), nullptr);
    EXPECT_NE(dynamic_cast<CoordinateLongitudeValueTransformer*>(transformer(4)), nullptr);
}

// Strings count by their leading number: "1.5kg" gives 1.5 * 5 = 7.5, while "heavy" has none and
// gives 0. True counts as 1.
TEST(ValueTransformers, MultiplyByFiveGivesAFloatNumber)
{
    ValueTransformer* t = transformer(0);
    const struct {
        QVariant input;
        float expected;
    } cases[] = {
        {QVariant(2.5), 12.5f},
        {QVariant(qint64(-3)), -15.0f},
        {QVariant(QStringLiteral("1.5kg")), 7.5f},
        {QVariant(QStringLiteral("heavy")), 0.0f},
        {QVariant(true), 5.0f},
    };
    for (const auto& c : cases) {
        const QVariant result = t->transformedValue(c.input);
        // The type is checked apart from the value because toFloat() would also convert a double
        // or an integer.
        EXPECT_EQ(result.typeId(), QMetaType::Float) << c.input.toString().toStdString();
        EXPECT_FLOAT_EQ(result.toFloat(), c.expected) << c.input.toString().toStdString();
    }
    EXPECT_FALSE(t->transformedValue(QVariant()).isValid());
}

// Fractions are cut off, not rounded: 7.8 gives 7. The result is a 64-bit number, yet 99999999999
// stops at 2147483647, the largest 32-bit integer.
TEST(ValueTransformers, NumberFromStringReadsTheLeadingInteger)
{
    ValueTransformer* t = transformer(2);
    const struct {
        QVariant input;
        qint64 expected;
    } cases[] = {
        {QVariant(QStringLiteral("42")), 42},
        {QVariant(QStringLiteral("  -17 years")), -17},
        {QVariant(QStringLiteral("12.9")), 12},
        {QVariant(QStringLiteral("about 5")), 0},
        {QVariant(QStringLiteral("")), 0},
        {QVariant(QStringLiteral("99999999999")), 2147483647},
        {QVariant(7.8), 7},
    };
    for (const auto& c : cases) {
        const QVariant result = t->transformedValue(c.input);
        EXPECT_EQ(result.typeId(), QMetaType::LongLong) << c.input.toString().toStdString();
        EXPECT_EQ(result.toLongLong(), c.expected) << c.input.toString().toStdString();
    }
    EXPECT_FALSE(t->transformedValue(QVariant()).isValid());
}

TEST(ValueTransformers, CoordinatesUseTheReadableForms)
{
    ValueTransformer* latitude = transformer(3);
    ValueTransformer* longitude = transformer(4);
    // The expected text is built from a float, so the double passed in has to give the same text
    // as its float form.
    EXPECT_EQ(latitude->transformedValue(52.52), QVariant(Coordinate::userReadableLatitude(52.52f)));
    EXPECT_EQ(latitude->transformedValue(-33.87), QVariant(Coordinate::userReadableLatitude(-33.87f)));
    EXPECT_EQ(longitude->transformedValue(QStringLiteral("13.405")), QVariant(Coordinate::userReadableLongitude(13.405f)));
    EXPECT_TRUE(latitude->transformedValue(52.52).toString().endsWith(u'N'));
    EXPECT_TRUE(longitude->transformedValue(-0.5).toString().endsWith(u'W'));
    // Out of range: the framework's empty text.
    EXPECT_EQ(latitude->transformedValue(91.0), QVariant(QString()));
    EXPECT_FALSE(longitude->transformedValue(QVariant()).isValid());
}

TEST_F(LocalizedStringTransformerTest, MainBundleFirstThenTheFrameworksEventStrings)
{
    ValueTransformer* t = transformer(1);
    EXPECT_EQ(t->transformedValue(QStringLiteral("_Birth")), QVariant(QStringLiteral("Born")));
    // This key is in both tables with different texts, so the result shows which table wins.
    EXPECT_EQ(t->transformedValue(QStringLiteral("_Both")), QVariant(QStringLiteral("Main text")));
    EXPECT_EQ(t->transformedValue(QStringLiteral("_Burial")), QVariant(QStringLiteral("Buried")));
    // Only a key neither table knows comes back as itself.
    EXPECT_EQ(t->transformedValue(QStringLiteral("_Unknown")), QVariant(QStringLiteral("_Unknown")));
    EXPECT_FALSE(t->transformedValue(QVariant()).isValid());
}
