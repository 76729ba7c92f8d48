/*
 * Builds and runs a sheet that lists what went wrong in a GEDCOM import: dropped lines, events
 * with unreadable dates, mixed date formats and media taken from outside the file's folder. The
 * nib builder creates the views and three array controllers and hands them to the sheet through
 * setters. prepareOpenWithManagedObjectContext then fills the controllers from the importer and
 * the store, and openSheetIfNeccessary looks at those same controllers to decide whether there is
 * anything to show, so preparing has to come first. Saving the dropped lines goes back to the
 * importer and writes a text file.
 */
#include "Classes/FunctionPanes/Tools/GedcomImporterWarningSheet.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "OrvantaCore/Gedcom/GedcomImporter.h"
#include "OrvantaCore/Model/DateParser.h"
#include "OrvantaCore/Model/Event.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/Predicate.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/Panels.h"
#include "Platform/UI/TableModels.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

using namespace Platform;

namespace GedcomImporterWarningSheetDetail {

// Texts of the default table, with the English text while a build's table
// does not have the key yet.
QString text(const char* key, const char* english)
{
    // A localized text equal to its key counts as missing, so a translation must never be the key
    // itself. The key is read as Latin-1, the English text as UTF-8 because it may hold characters
    // such as "…".
    const QString k = QString::fromLatin1(key);
    const QString localized = localizedString(k);
    return localized == k ? QString::fromUtf8(english) : localized;
}

QLabel* makeLabel(const QString& title, QWidget* parent, bool bold)
{
    // Bold gives the 13 point section titles, otherwise 12 point running text. Word wrap lets the
    // long date format warning break over several lines instead of widening the sheet.
    auto* label = new QLabel(title, parent);
    QFont font = bold ? Fonts::boldSystemFontOfSize(13) : Fonts::systemFontOfSize(12);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

AquaSelectionInfoTableView* makeTable(NibContext& nib, QWidget* parent, ArrayController* controller,
                                      const QList<TableColumn>& columns, const QString& name)
{
    // The table reads its rows through the controller, so later setContent calls on the controller
    // are what fill it. The object name is set so that the table can be found by name. Rows are
    // read-only and selected whole, and the last column takes the width left over.
    auto* table = new AquaSelectionInfoTableView(parent);
    table->setObjectName(name);
    nib.add(table);
    table->setTableModel(new ArrayControllerTableModel(controller, columns, table));
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    return table;
}

// "1 @N1@ _FOO some value" → the tag and the value (null when none).
void splitLineText(const QString& lineText, QString* tag, QString* content)
{
    // Works on views into lineText and copies only the two results. For "1 @N1@ _FOO some value"
    // the tokens are "1" (level, skipped), "@N1@" (identifier, skipped) and "_FOO" (the tag),
    // which leaves "some value" as the content. For "2 DATE" nothing is left after the tag, so the
    // content is a null string, which entryForDroppedLine relies on.
    QStringView rest = QStringView(lineText).trimmed();
    auto nextToken = [&rest]() {
        // Cuts at one space and drops just that space, so further spaces inside the value are
        // kept. Without a space the whole rest is the token and the rest becomes empty.
        const qsizetype space = rest.indexOf(u' ');
        const QStringView token = space < 0 ? rest : rest.left(space);
        rest = space < 0 ? QStringView() : rest.mid(space + 1);
        return token;
    };
    QStringView token = nextToken();
    // An empty token is not a level; without this start value the loop below would accept it,
    // having no character to reject.
    bool isLevel = !token.isEmpty();
    for (QChar c : token) isLevel = isLevel && c.isDigit();
    if (isLevel) token = nextToken();
    // The size check keeps a lone "@", which both starts and ends with the sign, from being taken
    // for an identifier.
    if (token.size() > 1 && token.startsWith(u'@') && token.endsWith(u'@')) token = nextToken();
    *tag = token.toString();
    *content = rest.isEmpty() ? QString() : rest.toString();
}

} // namespace GedcomImporterWarningSheetDetail

using namespace GedcomImporterWarningSheetDetail;

GedcomImporterWarningSheet::GedcomImporterWarningSheet(std::shared_ptr<GedcomImporter> importer,
                                                       Window* windowForSheet)
    : importer_(std::move(importer))
{
    // The window is kept by the base class, and openSheetIfNeccessary asks for it there when the
    // sheet opens.
    BaseSheet::setWindowForSheet(windowForSheet);
}

GedcomImporterWarningSheet::~GedcomImporterWarningSheet() = default;

std::shared_ptr<GedcomImporterWarningSheet> GedcomImporterWarningSheet::createWithGedcomImporter(
    std::shared_ptr<GedcomImporter> importer, Window* windowForSheet)
{
    // Registering a second time does nothing, so the nib is there whether or not
    // registerClassesToolsClasses has run before.
    registerNib();
    return BaseSheet::create<GedcomImporterWarningSheet>(std::move(importer), windowForSheet);
}

QString GedcomImporterWarningSheet::titleForHeader() const
{
    return text("_GedcomImporterWarningSheet_HeaderTitle", "GEDCOM Import Warnings");
}

void GedcomImporterWarningSheet::prepareOpenWithManagedObjectContext(ManagedObjectContext* context)
{
    // The table, controller, view and button pointers are set by the nib builder, so each is
    // checked before use; the data is still gathered when one is missing.
    if (droppedLinesTableView_) {
        droppedLinesTableView_->setEmptyListInformativeString(
            text("_GedcomImporterWarningSheet_EmptyDroppedLinesTableViewInfo", "All lines were imported"));
    }
    if (invalidDatesTableView_) {
        invalidDatesTableView_->setEmptyListInformativeString(
            text("_GedcomImporterWarningSheet_EmptyInvalidDatesTableViewInfo", "All dates are valid"));
    }
    // Has to run before the next line, which reads the moreThanOneFormatUsed_ flag it works out.
    collectDates(context);
    if (moreThanOneDateUsedWarningView_) moreThanOneDateUsedWarningView_->setHidden(!moreThanOneFormatUsed_);

    QVariantList dropped;
    if (importer_) {
        dropped = droppedLineEntries(importer_->droppedLines());
    }
    if (droppedLinesController_) droppedLinesController_->setContent(dropped);
    // With no dropped lines there would be only an empty file to save.
    if (saveDroppedLinesAsTXTButton_) saveDroppedLinesAsTXTButton_->setEnabled(!dropped.isEmpty());

    QVariantList outside;
    if (importer_)
        for (const QString& path : importer_->mediaFilesFromOutside())
            outside.append(QVariantMap{{QStringLiteral("path"), QDir::toNativeSeparators(path)}});
    // Set even when the list is empty, so rows from an earlier preparation do not stay and make
    // openSheetIfNeccessary open the sheet.
    if (mediaFromOutsideController_) mediaFromOutsideController_->setContent(outside);
    if (mediaFromOutsideView_) mediaFromOutsideView_->setHidden(outside.isEmpty());
}

void GedcomImporterWarningSheet::collectDates(ManagedObjectContext* context)
{
    // Reset first, so preparing again starts afresh. Without a context the flag stays false and
    // the list of invalid dates is emptied.
    moreThanOneFormatUsed_ = false;
    QVariantList invalidDates;
    if (context) {
        // One request with the values; the per-event temporaries below die
        // with each pass of the loop, so memory stays bounded by the fetch.
        FetchRequest request(QStringLiteral("Event"), Predicate::predicateWithFormat(QStringLiteral("date != NULL")));
        const QList<ManagedObjectRef> events = context->executeFetchRequest(request);
        QString firstFormat;
        for (const ManagedObjectRef& object : events) {
            // The leading :: picks the model's Event; the using directive also brings in
            // Platform::Event, and the bare name would be ambiguous.
            const auto* event = dynamic_cast<const ::Event*>(object.get());
            if (!event) continue;
            if (event->hasValidDate()) {
                // Once a second format is known there is nothing more to learn
                // from readable dates.
                if (moreThanOneFormatUsed_) continue;
                QString usedFormat;
                // A date that counts as valid but does not parse here is passed over: it is
                // neither listed as invalid nor counted as a format.
                if (!DateParser::dateFromString(event->date(), true, &usedFormat).isValid()) continue;
                // The first format found is the yardstick for the rest. With the formats A, A, B
                // the first event sets firstFormat, the second matches it and the third raises the
                // flag; later valid dates are then skipped, while invalid ones are still
                // collected.
                if (firstFormat.isNull()) firstFormat = usedFormat;
                else if (usedFormat != firstFormat) moreThanOneFormatUsed_ = true;
            } else {
                invalidDates.append(QVariantMap{{QStringLiteral("date"), event->date()},
                                                {QStringLiteral("objectDescription"), event->objectDescription()}});
            }
        }
    }
    if (invalidDatesController_) invalidDatesController_->setContent(invalidDates);
}

bool GedcomImporterWarningSheet::openSheetIfNeccessary()
{
    // A missing controller counts as an empty list. The rows are those set by
    // prepareOpenWithManagedObjectContext, so before that call there is nothing to report and the
    // sheet stays closed.
    const bool hasDroppedLines = droppedLinesController_ && !droppedLinesController_->contentArray().isEmpty();
    const bool hasInvalidDates = invalidDatesController_ && !invalidDatesController_->contentArray().isEmpty();
    const bool hasMediaFromOutside = mediaFromOutsideController_ && !mediaFromOutsideController_->contentArray().isEmpty();
    // Mixed formats have no list of their own, so the flag alone is enough to open the sheet. The
    // return value tells the caller whether it was opened.
    if (!hasDroppedLines && !hasInvalidDates && !moreThanOneFormatUsed_ && !hasMediaFromOutside) return false;
    openAsSheetModalForWindow(windowForSheet());
    return true;
}

void GedcomImporterWarningSheet::cancelSheet(QObject* sender)
{
    // The sheet only informs, so cancelling and committing both just close it; there is nothing to
    // apply or take back.
    close(sender);
}

void GedcomImporterWarningSheet::commitSheet(QObject* sender)
{
    close(sender);
}

void GedcomImporterWarningSheet::saveDroppedLines(QObject*)
{
    SavePanel* panel = SavePanel::savePanel();
    panel->setAllowedFileTypes({QStringLiteral("txt")});
    // The answer comes in a callback, by which time the sheet may be gone; the guarded pointer is
    // then null and nothing is written. The panel is attached to this sheet's own window, not to
    // the window below it.
    QPointer<GedcomImporterWarningSheet> guarded(this);
    panel->beginSheetModalForWindow(sheet(), [guarded, panel](int response) {
        if (!guarded || response != ModalResponseOK) return;
        guarded->writeDroppedLinesToPath(panel->URL());
    });
}

void GedcomImporterWarningSheet::writeDroppedLinesToPath(const QString& path)
{
    QVariantList dropped;
    // Built anew from the importer, not from the table's rows, by the same function. The file
    // therefore has the same limit as the list and the same closing entry for lines not listed.
    if (importer_) dropped = droppedLineEntries(importer_->droppedLines());
    const QByteArray bytes = stringForDroppedLines(dropped).toUtf8();

    // Written whole or not at all, so a failed save leaves no truncated file
    // that looks like the list.
    QSaveFile file(path);
    // A short write counts as a failure too, hence the comparison with the full size. QSaveFile
    // writes to a temporary file, and the target is replaced only by commit.
    bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    // Taken before anything is cancelled, so it describes the failed open or write; a failing
    // commit below replaces it with its own reason.
    QString reason = file.errorString();
    if (written) {
        written = file.commit();
        reason = file.errorString();
    } else {
        // Marks the temporary file to be discarded, so whatever already stood at the path is left
        // as it was.
        file.cancelWriting();
    }
    if (written) return;

    // Silence here would look like success.
    auto* alert = new Alert();
    alert->setAlertStyle(AlertStyleWarning);
    alert->setMessageText(text("_GedcomImporterWarningSheet_SaveFailedMessage",
                               "The dropped lines could not be saved."));
    // Path and reason go in through one arg call. With two chained calls, a "%2" within the path
    // would be taken for the second placeholder.
    alert->setInformativeText(QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(path), reason));
    alert->addButtonWithTitle(text("_GedcomImporterWarningSheet_SaveFailedOK", "OK"));
    alert->beginSheetModalForWindow(sheet(), [](int) {});
}

QString GedcomImporterWarningSheet::stringForDroppedLines(const QVariantList& droppedLines)
{
    // One entry with the tag "_FOO", the records "INDI, BIRT" and the content "some value" becomes
    // "_FOO (INDI, BIRT) -- some value". Without content the line stops after the bracket and its
    // space.
    QString out;
    for (const QVariant& entry : droppedLines) {
        const QVariantMap line = entry.toMap();
        out += line.value(QStringLiteral("tagString")).toString();
        out += QStringLiteral(" (%1) ").arg(line.value(QStringLiteral("allSuperTagsForUserDisplay")).toString());
        const QVariant content = line.value(QStringLiteral("content"));
        if (content.isValid() && !content.isNull() && !content.toString().isEmpty())
            out += QStringLiteral("-- %1").arg(content.toString());
        // Each entry ends with a carriage return alone, with no line feed.
        out += QChar(13);
    }
    return out;
}

QVariantList GedcomImporterWarningSheet::droppedLineEntries(const QList<GedcomDroppedLine>& lines)
{
    // A hostile file drops millions of lines: the list names the first ones
    // and says how many more there are.
    QVariantList entries;
    // With a limit of 3, five lines would give three entries, plus a fourth when notListedText
    // returns a text for the count of five. It gets the full count, not the number left over. The
    // reserve below leaves room for that extra entry.
    const qsizetype listed = std::min(lines.size(), GedcomDroppedLine::maximumListed);
    entries.reserve(listed + 1);
    for (qsizetype i = 0; i < listed; ++i) entries.append(entryForDroppedLine(lines.at(i)));
    const QString rest = GedcomDroppedLine::notListedText(lines.size());
    // The closing entry uses the same keys as a real line, so the table and stringForDroppedLines
    // need no special case; in the saved file it starts with "… () -- ".
    if (!rest.isEmpty())
        entries.append(QVariantMap{{QStringLiteral("tagString"), QStringLiteral("…")},
                                   {QStringLiteral("allSuperTagsForUserDisplay"), QString()},
                                   {QStringLiteral("content"), rest}});
    return entries;
}

QVariantMap GedcomImporterWarningSheet::entryForDroppedLine(const GedcomDroppedLine& line)
{
    QString tag;
    QString content;
    splitLineText(line.text, &tag, &content);
    // These keys are the ones the columns of the dropped lines table and stringForDroppedLines
    // look up, so a renamed key must change in all three places. A line without a value gets an
    // invalid QVariant, not an empty string.
    return QVariantMap{
        {QStringLiteral("tagString"), tag},
        {QStringLiteral("allSuperTagsForUserDisplay"), line.superTags.join(u", ")},
        {QStringLiteral("content"), content.isNull() ? QVariant() : QVariant(content)},
    };
}

// --- nib

void GedcomImporterWarningSheet::registerNib()
{
    // Makes repeated calls harmless: both the registration at startup and createWithGedcomImporter
    // come through here.
    if (Nib::hasNib(QString::fromLatin1(kNibName))) return;
    // The lambda runs when the nib is loaded, not now, so the texts are looked up at that time and
    // each load builds its own views.
    Nib::registerNib(QString::fromLatin1(kNibName), [](NibContext& nib) {
        // Null when the owner is of another type; the views are still built then, but the setters
        // and button connections at the end are left out.
        auto* owner = qobject_cast<GedcomImporterWarningSheet*>(nib.owner());
        const qreal width = 650;

        // With the header and the bottom bar the window is built at its minimum size.
        const qreal barHeight = 44;
        // Header, content and bottom bar together make 600 points, so the content gets what the
        // other two leave.
        View* content = nib.make<View>(QRectF(0, 0, width, 600 - BaseSheet::kHeaderHeight - barHeight));
        content->setObjectName(QStringLiteral("content"));
        content->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(20, 14, 20, 12);
        layout->setSpacing(6);

        // The three controllers start empty; prepareOpenWithManagedObjectContext sets their rows
        // after the builder has handed them to the owner.
        auto* droppedController = new ArrayController(QVariantList(), content);
        droppedController->setAvoidsEmptySelection(false);
        nib.add(droppedController);
        auto* datesController = new ArrayController(QVariantList(), content);
        datesController->setAvoidsEmptySelection(false);
        nib.add(datesController);
        auto* outsideController = new ArrayController(QVariantList(), content);
        outsideController->setAvoidsEmptySelection(false);
        nib.add(outsideController);

        layout->addWidget(makeLabel(text("_GedcomImporterWarningSheet_DroppedLinesTitle",
                                         "Lines of the file that were not imported:"),
                                    content, true));
        // The last argument of a column is the key it shows from an entry's map, as set by
        // entryForDroppedLine.
        QList<TableColumn> droppedColumns{
            TableColumn(QStringLiteral("tag"), text("_GedcomImporterWarningSheet_TagColumn", "Tag"),
                        QStringLiteral("tagString")),
            TableColumn(QStringLiteral("records"), text("_GedcomImporterWarningSheet_RecordsColumn", "Records"),
                        QStringLiteral("allSuperTagsForUserDisplay")),
            TableColumn(QStringLiteral("content"), text("_GedcomImporterWarningSheet_ContentColumn", "Content"),
                        QStringLiteral("content")),
        };
        auto* droppedTable = makeTable(nib, content, droppedController, droppedColumns,
                                       QStringLiteral("droppedLinesTableView"));
        // Only the first two columns get a width; the content column is the last one and stretches
        // over the rest.
        droppedTable->setColumnWidth(0, 150);
        droppedTable->setColumnWidth(1, 160);
        // Spare height is shared 3 to 2 to 1 between dropped lines, dates and outside media. While
        // the media view is hidden, the layout gives its share to the other two.
        layout->addWidget(droppedTable, 3);

        layout->addSpacing(8);
        layout->addWidget(makeLabel(text("_GedcomImporterWarningSheet_InvalidDatesTitle",
                                         "Events whose dates could not be read:"),
                                    content, true));
        // The keys match the maps that collectDates builds for events with invalid dates.
        QList<TableColumn> dateColumns{
            TableColumn(QStringLiteral("date"), text("_GedcomImporterWarningSheet_DateColumn", "Date"),
                        QStringLiteral("date")),
            TableColumn(QStringLiteral("event"), text("_GedcomImporterWarningSheet_EventColumn", "Event"),
                        QStringLiteral("objectDescription")),
        };
        auto* datesTable = makeTable(nib, content, datesController, dateColumns,
                                     QStringLiteral("invalidDatesTableView"));
        datesTable->setColumnWidth(0, 180);
        layout->addWidget(datesTable, 2);

        // Shown only when media came in from outside the GEDCOM file's folder.
        View* outside = nib.make<View>(QRectF(0, 0, width - 40, 120));
        outside->setObjectName(QStringLiteral("mediaFromOutsideView"));
        auto* outsideLayout = new QVBoxLayout(outside);
        outsideLayout->setContentsMargins(0, 8, 0, 0);
        outsideLayout->setSpacing(6);
        outsideLayout->addWidget(makeLabel(text("_GedcomImporterWarningSheet_MediaFromOutsideTitle",
                                                "Media files taken from outside the GEDCOM file's folder:"),
                                           outside, true));
        QList<TableColumn> outsideColumns{
            TableColumn(QStringLiteral("path"), text("_GedcomImporterWarningSheet_FileColumn", "File"),
                        QStringLiteral("path")),
        };
        auto* outsideTable = makeTable(nib, outside, outsideController, outsideColumns,
                                       QStringLiteral("mediaFromOutsideTableView"));
        outsideLayout->addWidget(outsideTable);
        layout->addWidget(outside, 1);
        // Hidden as a whole, title and table together, until prepareOpenWithManagedObjectContext
        // finds at least one path.
        outside->setHidden(true);

        // Shown only when the file's dates use more than one format.
        View* warning = nib.make<View>(QRectF(0, 0, width - 40, 44));
        warning->setObjectName(QStringLiteral("moreThanOneDateUsedWarningView"));
        auto* warningLayout = new QHBoxLayout(warning);
        warningLayout->setContentsMargins(0, 6, 0, 0);
        QLabel* warningText = makeLabel(
            text("_GedcomImporterWarningSheet_MoreThanOneDateFormatWarning",
                 "The dates of this file use more than one date format. Please check the dates of the "
                 "imported events: a day and a month may have been read the wrong way round."),
            warning, false);
        // The palette is changed as a copy and set back, since the label's own cannot be altered
        // in place. WindowText is the role a label draws its text with.
        QPalette palette = warningText->palette();
        palette.setColor(QPalette::WindowText, QColor(160, 40, 20));
        warningText->setPalette(palette);
        warningLayout->addWidget(warningText);
        layout->addWidget(warning);
        // Starts hidden; the flag from collectDates decides when the sheet is prepared.
        warning->setHidden(true);

        View* bar = nib.make<View>(QRectF(0, 0, width, barHeight));
        bar->setObjectName(QStringLiteral("bottomBar"));
        bar->setAutoresizingMask(ViewWidthSizable);
        auto* barLayout = new QHBoxLayout(bar);
        barLayout->setContentsMargins(20, 8, 20, 8);
        auto* save = new QPushButton(text("_GedcomImporterWarningSheet_SaveButton", "Save Dropped Lines…"), bar);
        save->setObjectName(QStringLiteral("saveDroppedLinesAsTXTButton"));
        // In a Qt dialog a focused auto-default button takes over the Return key; with this off,
        // OK stays the default button.
        save->setAutoDefault(false);
        auto* ok = new QPushButton(text("_GedcomImporterWarningSheet_OKButton", "OK"), bar);
        ok->setObjectName(QStringLiteral("commitButton"));
        ok->setDefault(true);
        ok->setMinimumWidth(96);
        barLayout->addWidget(save);
        barLayout->addStretch(1);
        barLayout->addWidget(ok);

        // Content and bar are separate top-level objects, each joined to the owner through its own
        // named outlet, so the buttons stay outside the content's layout.
        nib.addTopLevelObject(content);
        nib.addTopLevelObject(bar);
        nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
        nib.connectOutlet(nib.owner(), QStringLiteral("bottomBarContentView"), bar);
        if (owner) {
            owner->setDroppedLinesController(droppedController);
            owner->setInvalidDatesController(datesController);
            owner->setMediaFromOutsideController(outsideController);
            owner->setMediaFromOutsideView(outside);
            owner->setDroppedLinesTableView(droppedTable);
            owner->setInvalidDatesTableView(datesTable);
            owner->setMoreThanOneDateUsedWarningView(warning);
            owner->setSaveDroppedLinesAsTXTButton(save);
            QPointer<GedcomImporterWarningSheet> guarded(owner);
            // The owner is also the context object, so Qt drops the connection when it is
            // destroyed. The button is passed on as the sender.
            QObject::connect(save, &QPushButton::clicked, owner, [guarded, save] {
                if (guarded) guarded->saveDroppedLines(save);
            });
            QObject::connect(ok, &QPushButton::clicked, owner, [guarded, ok] {
                if (guarded) guarded->commitSheet(ok);
            });
        }
    });
}

// --- class object

GedcomImporterWarningSheetClassImpl::GedcomImporterWarningSheetClassImpl()
    : GedcomImporterWarningSheetClass(QStringLiteral("GedcomImporterWarningSheet"), QStringLiteral("BaseSheet"))
{
}

std::shared_ptr<GedcomImporterWarningSheetInterface> GedcomImporterWarningSheetClassImpl::createWithGedcomImporter(
    std::shared_ptr<GedcomImporter> importer, Window* windowForSheet) const
{
    // Gives callers that hold only the class object a way to create the sheet; they get it back as
    // the interface type. The importer is moved through, so the sheet shares ownership of it.
    return GedcomImporterWarningSheet::createWithGedcomImporter(std::move(importer), windowForSheet);
}

#include "moc_GedcomImporterWarningSheet.cpp"
