/*
 * Checks the helpers behind the mark columns of an edit sheet's list: which column indexes count
 * as marks, which header image belongs to each, and how a cell value becomes an image. Expected
 * images come from Platform::Images, so the named images must be loadable.
 */
#include "Classes/FunctionPanes/Edit/EditSheetListMarkColumns.h"

#include "Platform/UI/Images.h"

#include <gtest/gtest.h>

namespace EditSheetListMarkColumnsTestFile {

TEST(EditSheetListMarkColumnsTest, MarkColumnsAreTheFirstOnesUpToFour)
{
    // Two limits apply at once: column 3 of 3 fails on the count, while column 4 of 5 exists but
    // lies past the cap of four.
    const struct {
        qint64 column;
        qint64 count;
        bool mark;
    } cases[] = {
        {0, 3, true}, {2, 3, true}, {3, 3, false}, {3, 4, true}, {4, 5, false}, {-1, 3, false}, {0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditSheetListMarkColumns::isMarkColumn(c.column, c.count), c.mark) << c.column << " of " << c.count;
}

TEST(EditSheetListMarkColumnsTest, HeadersShowLabelNotesMediaAndSourcesInThatOrder)
{
    const char* names[] = {"LabelTableHeader", "HasNoteTableHeader", "HasMediaTableHeader", "HasSourceTableHeader"};
    for (qint64 column = 0; column < 4; ++column) {
        const QImage expected = Platform::Images::imageNamed(QString::fromLatin1(names[column]));
        // Without this check a missing image would compare equal to a null result and the test
        // would pass for nothing.
        ASSERT_FALSE(expected.isNull()) << names[column];
        EXPECT_EQ(EditSheetListMarkColumns::headerImage(column), expected) << column;
    }
    EXPECT_TRUE(EditSheetListMarkColumns::headerImage(4).isNull());
    EXPECT_TRUE(EditSheetListMarkColumns::headerImage(-1).isNull());
}

TEST(EditSheetListMarkColumnsTest, MarksComeAsImagesOrImageNames)
{
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // A variant that already holds an image comes back unchanged; a string is looked up by name.
    EXPECT_EQ(EditSheetListMarkColumns::markImage(QVariant(red)).value<QImage>(), red);
    EXPECT_EQ(EditSheetListMarkColumns::markImage(QStringLiteral("LabelTableHeader")).value<QImage>(),
              Platform::Images::imageNamed(QStringLiteral("LabelTableHeader")));
    // No name, no mark: the cell stays empty.
    EXPECT_FALSE(EditSheetListMarkColumns::markImage(QString()).isValid());
    EXPECT_FALSE(EditSheetListMarkColumns::markImage(QVariant()).isValid());
}

} // namespace EditSheetListMarkColumnsTestFile
