/*
 * Holds a page setup in points and carries it between a stored dictionary, Qt's page layout, a
 * printer and the page setup dialog. The paper is kept upright with the orientation beside it, and
 * the turned size is worked out when asked for. Paper name and size are set together, and the name
 * is empty when no standard paper has that size. Setters keep the old value when given a bad one,
 * and fromDictionary builds on the defaults in the same way. The dialog works on a printer filled
 * by configurePrinter, and setPageLayout reads its answer back.
 */
#include "Platform/UI/PrintInfo.h"

#include "Platform/Base/Log.h"
#include "Platform/UI/ScriptedAnswerer.h"

#include <QLocale>
#include <QPageSetupDialog>
#include <QPrinter>

#include <cmath>

namespace Platform {

namespace PrintInfoDetail {

// Ties a stored name to Qt's id. Lookups take the first match in the table before they turn to
// Qt's full list.
struct Paper {
    const char* name;
    QPageSize::PageSizeId id;
};

// The names a page setup is stored under; other standard sizes go by Qt's key.
constexpr Paper papers[] = {
    {"iso-a4", QPageSize::A4},
    {"iso-a3", QPageSize::A3},
    {"iso-a5", QPageSize::A5},
    {"iso-a6", QPageSize::A6},
    {"iso-b5", QPageSize::B5},
    {"jis-b5", QPageSize::JisB5},
    {"na-letter", QPageSize::Letter},
    {"na-legal", QPageSize::Legal},
    {"tabloid", QPageSize::Tabloid},
    {"executive", QPageSize::ExecutiveStandard},
};

// A sheet larger than this (about 35 m) is not paper but a mistake.
constexpr qreal maximumPaperSide = 100000;

// Qt gives whole points here, such as 595 x 842 for A4 and 612 x 792 for Letter. Sizes set by name
// come from this function too, so idOfSize finds them again by comparing.
QSizeF pointSize(QPageSize::PageSizeId id)
{
    return QPageSize(id).size(QPageSize::Point);
}

QString nameOf(QPageSize::PageSizeId id)
{
    for (const Paper& paper : papers)
        if (paper.id == id) return QString::fromLatin1(paper.name);
    // A paper outside the table gets Qt's key, which idOfName accepts again, so the name survives
    // storing and reading.
    return QPageSize::key(id);
}

// The standard paper of this upright size, or Custom.
QPageSize::PageSizeId idOfSize(const QSizeF& portrait)
{
    // The table is tried first, so a size shared with another Qt id gets the table's paper.
    for (const Paper& paper : papers)
        if (pointSize(paper.id) == portrait) return paper.id;
    const QPageSize::PageSizeId id = QPageSize::id(portrait, QPageSize::Point, QPageSize::ExactMatch);
    // Qt's match is checked against the paper's own point size, so a size that is merely close
    // stays Custom and is not renamed.
    if (id != QPageSize::Custom && pointSize(id) == portrait) return id;
    return QPageSize::Custom;
}

// Finds a paper by table name or Qt key, ignoring case: both "ISO-A4" and "a4" give A4. On failure
// id is left untouched.
bool idOfName(const QString& name, QPageSize::PageSizeId* id)
{
    if (name.isEmpty()) return false;
    for (const Paper& paper : papers) {
        if (name.compare(QLatin1String(paper.name), Qt::CaseInsensitive) == 0) {
            *id = paper.id;
            return true;
        }
    }
    for (int i = 0; i <= int(QPageSize::LastPageSize); ++i) {
        const auto candidate = QPageSize::PageSizeId(i);
        // Custom is skipped because its key names no size; asking for it by name fails.
        if (candidate != QPageSize::Custom && name.compare(QPageSize::key(candidate), Qt::CaseInsensitive) == 0) {
            *id = candidate;
            return true;
        }
    }
    return false;
}

// The finite test rejects NaN and infinity. Zero is refused here, while validMargin allows it.
bool validSide(qreal value)
{
    return std::isfinite(value) && value > 0 && value <= maximumPaperSide;
}

bool validMargin(qreal value)
{
    return std::isfinite(value) && value >= 0 && value <= maximumPaperSide;
}

// A number of the stored form: integers and reals, not texts or booleans.
bool numberOf(const QVariantMap& dictionary, const QString& key, qreal* value)
{
    const auto it = dictionary.constFind(key);
    if (it == dictionary.constEnd()) return false;
    switch (it->metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Double: case QMetaType::Float:
        *value = it->toDouble();
        // A non-finite number has already been written to value when this returns false, so
        // callers must go by the result.
        return std::isfinite(*value);
    default:
        return false;
    }
}

// Accepts a whole number within low and high, both included: with 0 and 2, a stored 2.0 passes
// while 1.5 and 3 fail. The range is checked before the cast, so the conversion to int cannot
// overflow. On failure value keeps what it had.
bool integerOf(const QVariantMap& dictionary, const QString& key, int low, int high, int* value)
{
    qreal number = 0;
    if (!numberOf(dictionary, key, &number) || number != std::floor(number) || number < low || number > high)
        return false;
    *value = int(number);
    return true;
}

// Takes a real boolean only, not 0 or 1. Otherwise value is untouched, which lets fromDictionary
// pass its fields directly and keep their defaults.
bool boolOf(const QVariantMap& dictionary, const QString& key, bool* value)
{
    const auto it = dictionary.constFind(key);
    if (it == dictionary.constEnd() || it->metaType().id() != QMetaType::Bool) return false;
    *value = it->toBool();
    return true;
}

} // namespace PrintInfoDetail


PrintInfo::PrintInfo()
{
    // Only the US system selects Letter; the British imperial one gets A4 like the metric locales.
    const QPageSize::PageSizeId id =
        QLocale().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter : QPageSize::A4;
    portraitSize_ = PrintInfoDetail::pointSize(id);
    paperName_ = PrintInfoDetail::nameOf(id);
}

// Made at the first call, so its default paper follows the locale in force then.
PrintInfo& PrintInfo::sharedPrintInfo()
{
    static PrintInfo shared;
    return shared;
}

void PrintInfo::setSharedPrintInfo(const PrintInfo& info)
{
    // Assigns into the one instance, so references already obtained from sharedPrintInfo stay
    // valid and see the new values.
    sharedPrintInfo() = info;
}

QString PrintInfo::paperName() const
{
    return paperName_;
}

// Leaves the orientation alone. The name is stored in its table form where there is one, so
// setting "A4" makes paperName return "iso-a4".
bool PrintInfo::setPaperName(const QString& name)
{
    QPageSize::PageSizeId id = QPageSize::Custom;
    if (!PrintInfoDetail::idOfName(name, &id)) return false;
    portraitSize_ = PrintInfoDetail::pointSize(id);
    paperName_ = PrintInfoDetail::nameOf(id);
    return true;
}

QSizeF PrintInfo::paperSize() const
{
    return orientation_ == PaperOrientation::Landscape ? portraitSize_.transposed() : portraitSize_;
}

// Takes the size as the sheet lies and derives the orientation from it: 842 x 595 becomes
// Landscape with an upright 595 x 842, named "iso-a4". A square sheet says nothing about
// orientation, so the current one stays.
void PrintInfo::setPaperSize(const QSizeF& size)
{
    if (!PrintInfoDetail::validSide(size.width()) || !PrintInfoDetail::validSide(size.height())) return;
    if (size.width() > size.height()) orientation_ = PaperOrientation::Landscape;
    else if (size.width() < size.height()) orientation_ = PaperOrientation::Portrait;
    portraitSize_ = orientation_ == PaperOrientation::Landscape ? size.transposed() : size;
    const QPageSize::PageSizeId id = PrintInfoDetail::idOfSize(portraitSize_);
    paperName_ = id == QPageSize::Custom ? QString() : PrintInfoDetail::nameOf(id);
}

// Lists the table's papers only; setPaperName also accepts Qt's keys for other sizes.
QStringList PrintInfo::paperNames()
{
    QStringList names;
    for (const PrintInfoDetail::Paper& paper : PrintInfoDetail::papers) names << QString::fromLatin1(paper.name);
    return names;
}

// The size needs no swap because it is stored upright. A value cast from some other number is
// ignored.
void PrintInfo::setOrientation(PaperOrientation orientation)
{
    if (orientation == PaperOrientation::Portrait || orientation == PaperOrientation::Landscape)
        orientation_ = orientation;
}

// Each margin is checked by itself, not against the paper or the opposite margin.
void PrintInfo::setLeftMargin(qreal margin) { if (PrintInfoDetail::validMargin(margin)) leftMargin_ = margin; }
void PrintInfo::setRightMargin(qreal margin) { if (PrintInfoDetail::validMargin(margin)) rightMargin_ = margin; }
void PrintInfo::setTopMargin(qreal margin) { if (PrintInfoDetail::validMargin(margin)) topMargin_ = margin; }
void PrintInfo::setBottomMargin(qreal margin) { if (PrintInfoDetail::validMargin(margin)) bottomMargin_ = margin; }

void PrintInfo::setScalingFactor(qreal factor)
{
    // The range is above 0 up to and including 100; anything else, NaN included, keeps the old
    // factor.
    if (std::isfinite(factor) && factor > 0 && factor <= 100) scalingFactor_ = factor;
}

// The whole sheet as it lies, with neither the margins nor a device's unprintable border taken
// off.
QRectF PrintInfo::imageablePageBounds() const
{
    return QRectF(QPointF(0, 0), paperSize());
}

QRectF PrintInfo::marginRect() const
{
    const QSizeF paper = paperSize();
    // The origin is the bottom left corner with y going up, hence the bottom margin as y. On
    // upright A4 with 72 on each side the width is 595 - 72 - 72 = 451.
    return QRectF(leftMargin_, bottomMargin_, paper.width() - leftMargin_ - rightMargin_,
                  paper.height() - topMargin_ - bottomMargin_);
}

QVariantMap PrintInfo::dictionary() const
{
    // Width and height are stored as the sheet lies, not upright, as setPaperSize expects them on
    // reading. Printer name, job disposition and saving URL are not stored, so a setup read back
    // can differ from its source under operator==.
    const QSizeF paper = paperSize();
    return {
        {QStringLiteral("paperName"), paperName_},
        {QStringLiteral("paperWidth"), double(paper.width())},
        {QStringLiteral("paperHeight"), double(paper.height())},
        {QStringLiteral("orientation"), qint64(orientation_)},
        {QStringLiteral("leftMargin"), double(leftMargin_)},
        {QStringLiteral("rightMargin"), double(rightMargin_)},
        {QStringLiteral("topMargin"), double(topMargin_)},
        {QStringLiteral("bottomMargin"), double(bottomMargin_)},
        {QStringLiteral("horizontalPagination"), qint64(horizontalPagination_)},
        {QStringLiteral("verticalPagination"), qint64(verticalPagination_)},
        {QStringLiteral("horizontallyCentered"), horizontallyCentered_},
        {QStringLiteral("verticallyCentered"), verticallyCentered_},
        {QStringLiteral("scalingFactor"), double(scalingFactor_)},
    };
}

PrintInfo PrintInfo::fromDictionary(const QVariantMap& dictionary)
{
    PrintInfo info;
    int number = 0;
    // Read before the paper: setPaperName leaves this value standing, while a stored size that is
    // not square overrides it.
    if (PrintInfoDetail::integerOf(dictionary, QStringLiteral("orientation"), 0, 1, &number))
        info.orientation_ = PaperOrientation(number);

    // A known name wins over the stored size; a custom size needs both sides.
    const QVariant name = dictionary.value(QStringLiteral("paperName"));
    qreal width = 0, height = 0;
    const bool hasSize = PrintInfoDetail::numberOf(dictionary, QStringLiteral("paperWidth"), &width)
        && PrintInfoDetail::numberOf(dictionary, QStringLiteral("paperHeight"), &height) && PrintInfoDetail::validSide(width) && PrintInfoDetail::validSide(height);
    // An empty or unknown name fails here and leads on to the size. With neither usable, the
    // locale's default paper remains.
    if (name.metaType().id() == QMetaType::QString && info.setPaperName(name.toString())) {
        // The orientation as stored.
    } else if (hasSize) {
        const PaperOrientation orientation = info.orientation_;
        info.setPaperSize(QSizeF(width, height));
        if (width == height) info.orientation_ = orientation;
    }

    // Margins that leave no room on the sheet fall back together.
    qreal margins[4] = {info.leftMargin_, info.rightMargin_, info.topMargin_, info.bottomMargin_};
    const QString keys[4] = {QStringLiteral("leftMargin"), QStringLiteral("rightMargin"), QStringLiteral("topMargin"),
                             QStringLiteral("bottomMargin")};
    for (int i = 0; i < 4; ++i) {
        qreal value = 0;
        if (PrintInfoDetail::numberOf(dictionary, keys[i], &value) && PrintInfoDetail::validMargin(value)) margins[i] = value;
    }
    // Taken only now, since the margins must be measured against the final paper and orientation.
    const QSizeF paper = info.paperSize();
    // Left and right are judged as a pair, apart from top and bottom. On a sheet 595 wide, 300 and
    // 300 make 600, so both keep their defaults even though each is valid alone.
    if (margins[0] + margins[1] < paper.width()) {
        info.leftMargin_ = margins[0];
        info.rightMargin_ = margins[1];
    }
    if (margins[2] + margins[3] < paper.height()) {
        info.topMargin_ = margins[2];
        info.bottomMargin_ = margins[3];
    }

    if (PrintInfoDetail::integerOf(dictionary, QStringLiteral("horizontalPagination"), 0, 2, &number))
        info.horizontalPagination_ = PrintingPaginationMode(number);
    if (PrintInfoDetail::integerOf(dictionary, QStringLiteral("verticalPagination"), 0, 2, &number))
        info.verticalPagination_ = PrintingPaginationMode(number);
    PrintInfoDetail::boolOf(dictionary, QStringLiteral("horizontallyCentered"), &info.horizontallyCentered_);
    PrintInfoDetail::boolOf(dictionary, QStringLiteral("verticallyCentered"), &info.verticallyCentered_);
    qreal factor = 0;
    // The setter applies its own range, so a stored 0 or 250 leaves the default factor.
    if (PrintInfoDetail::numberOf(dictionary, QStringLiteral("scalingFactor"), &factor)) info.setScalingFactor(factor);
    return info;
}

QPageLayout PrintInfo::pageLayout() const
{
    // Looked up by size, not by name. A custom size is passed with ExactMatch so that Qt does not
    // snap it to a nearby standard paper.
    const QPageSize::PageSizeId id = PrintInfoDetail::idOfSize(portraitSize_);
    const QPageSize size = id != QPageSize::Custom
        ? QPageSize(id)
        : QPageSize(portraitSize_, QPageSize::Point, QString(), QPageSize::ExactMatch);
    // Qt wants the upright size and turns it by the orientation itself. QMarginsF takes left, top,
    // right, bottom, unlike the order used in the dictionary code.
    return QPageLayout(size,
                       orientation_ == PaperOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(leftMargin_, topMargin_, rightMargin_, bottomMargin_), QPageLayout::Point);
}

// Replaces paper, orientation and margins only; an invalid layout changes nothing.
void PrintInfo::setPageLayout(const QPageLayout& layout)
{
    if (!layout.isValid()) return;
    orientation_ = layout.orientation() == QPageLayout::Landscape ? PaperOrientation::Landscape
                                                                   : PaperOrientation::Portrait;
    const QPageSize size = layout.pageSize();
    const QSizeF upright = size.size(QPageSize::Point);
    if (PrintInfoDetail::validSide(upright.width()) && PrintInfoDetail::validSide(upright.height())) {
        portraitSize_ = upright;
        // A standard id carried by the layout is kept. A custom one is looked up by size, so a
        // custom 595 x 842 still becomes "iso-a4".
        const QPageSize::PageSizeId id = size.id() != QPageSize::Custom ? size.id() : PrintInfoDetail::idOfSize(upright);
        paperName_ = id == QPageSize::Custom ? QString() : PrintInfoDetail::nameOf(id);
    }
    const QMarginsF margins = layout.margins(QPageLayout::Point);
    setLeftMargin(margins.left());
    setRightMargin(margins.right());
    setTopMargin(margins.top());
    setBottomMargin(margins.bottom());
}

// A Save disposition alone is not enough: the URL must be local and give a path, otherwise
// configurePrinter leaves the output format and file alone.
bool PrintInfo::savesJobToFile() const
{
    return jobDisposition_ == PrintJobDisposition::Save && jobSavingURL_.isLocalFile()
        && !jobSavingURL_.toLocalFile().isEmpty();
}

void PrintInfo::configurePrinter(QPrinter& printer) const
{
    // The printer first: naming one resets the output format.
    if (!printerName_.isEmpty()) printer.setPrinterName(printerName_);
    if (savesJobToFile()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(jobSavingURL_.toLocalFile());
    }
    // Puts the painter's origin at the paper's corner instead of at the margins, in line with
    // imageablePageBounds.
    printer.setFullPage(true);
    const QPageLayout layout = pageLayout();
    // Margins first cleared so that a new, smaller paper is always accepted.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    printer.setPageSize(layout.pageSize());
    printer.setPageOrientation(layout.orientation());
    // The real margins go in last, once paper and orientation are settled. Scaling, centring and
    // pagination are not handed to the printer here.
    printer.setPageMargins(layout.margins(QPageLayout::Point), QPageLayout::Point);
}

bool PrintInfo::operator==(const PrintInfo& other) const
{
    // Sizes compare with Qt's small tolerance, margins and factor exactly. A field added to the
    // class must be added here by hand.
    return portraitSize_ == other.portraitSize_ && paperName_ == other.paperName_
        && orientation_ == other.orientation_ && leftMargin_ == other.leftMargin_
        && rightMargin_ == other.rightMargin_ && topMargin_ == other.topMargin_
        && bottomMargin_ == other.bottomMargin_ && horizontalPagination_ == other.horizontalPagination_
        && verticalPagination_ == other.verticalPagination_ && horizontallyCentered_ == other.horizontallyCentered_
        && verticallyCentered_ == other.verticallyCentered_ && scalingFactor_ == other.scalingFactor_
        && printerName_ == other.printerName_ && jobDisposition_ == other.jobDisposition_
        && jobSavingURL_ == other.jobSavingURL_;
}

bool runPageLayout(PrintInfo& info, QWidget* parent)
{
    // Checked before a printer or dialog is made, so a scripted run never blocks in the modal
    // loop.
    if (ScriptedAnswerer::current()) {
        log(QStringLiteral("Page setup panel not shown under the scripted answerer; answered Cancel"));
        return false;
    }
    QPrinter printer;
    info.configurePrinter(printer);
    QPageSetupDialog dialog(&printer, parent);
    // Until the user accepts, only the local printer has changed, so Cancel leaves info as it was.
    if (dialog.exec() != QDialog::Accepted) return false;
    info.setPageLayout(printer.pageLayout());
    return true;
}

} // namespace Platform
