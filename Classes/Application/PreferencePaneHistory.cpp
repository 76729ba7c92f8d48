/*
 * Reads the user's events file into an array controller for editing and writes the edited list
 * back. update() parses the text into maps and wraps them in PreferencePaneHistoryEvent objects;
 * writeCustomEvents() goes the other way and compares the result with textAsRead_. A successful
 * update() has to come first, since readSucceeded_ decides whether writing is allowed. Leaving the
 * pane and saving both write and then rebuild the history database, while the destructor only
 * writes.
 */
#include "Classes/Application/PreferencePaneHistory.h"

#include "Classes/Application/PreferencePaneNibs2.h"
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "OrvantaCore/Services/HistoryDatabase.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/SafeFile.h"
#include "Platform/UI/ArrayController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QSaveFile>
#include <QStringDecoder>

namespace PreferencePaneHistoryCpp {

const QStringList eventKeys{PreferencePaneHistory::TitleKey, PreferencePaneHistory::StartDateKey,
                            PreferencePaneHistory::EndDateKey, PreferencePaneHistory::LinkKey};

} // namespace PreferencePaneHistoryCpp

using namespace PreferencePaneHistoryCpp;

// ================================================================ PreferencePaneHistoryEvent

PreferencePaneHistoryEvent::PreferencePaneHistoryEvent(const QVariantMap& values)
{
    // Only strings are cleaned here and other types are kept as they are, whereas
    // applyValueForKey() turns whatever it is given into text.
    for (auto it = values.begin(); it != values.end(); ++it)
        values_.insert(it.key(), it.value().typeId() == QMetaType::QString ? QVariant(fieldText(it.value().toString()))
                                                                            : it.value());
}

QVariant PreferencePaneHistoryEvent::valueForKey(const QString& key) const
{
    // The four event keys are answered here even when absent, so an event without a link gives an
    // invalid QVariant instead of going on to the base class.
    if (eventKeys.contains(key) || values_.contains(key)) return values_.value(key);
    return Platform::Object::valueForKey(key);
}

void PreferencePaneHistoryEvent::applyValueForKey(const QVariant& value, const QString& key)
{
    // Clearing a value drops its key; textFromEvents() then writes an empty field for it.
    if (!value.isValid() || value.isNull()) values_.remove(key);
    else values_.insert(key, fieldText(value.toString()));
}

QString PreferencePaneHistoryEvent::fieldText(const QString& text)
{
    QString result = text;
    // One blank replaces one character, so the length stays the same: "A\r\nB" becomes "A", two
    // blanks and "B".
    for (QChar& c : result) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028)
            || c == QChar(0x2029) || c == QChar(0x0B) || c == QChar(0x0C) || c == QChar(0x85))
            c = QLatin1Char(' ');
    }
    return result;
}

// ================================================================ PreferencePaneHistory

PreferencePaneHistory::PreferencePaneHistory(QObject* parent) : VLPreferencePane(parent) {}

PreferencePaneHistory::~PreferencePaneHistory()
{
    // Edits not yet written (the window closed with the pane shown) are kept.
    writeCustomEvents();
}

QVariantList PreferencePaneHistory::eventsFromText(const QString& text)
{
    QVariantList events;
    // The line feed that ends the last event leaves an empty string after it, which has one field
    // and is skipped below.
    for (QString line : text.split(QLatin1Char('\n'))) {
        // A file edited elsewhere may end its lines with "\r\n"; the history
        // database reads them so as well.
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        // Empty fields are kept by split(), so "1900", tab, tab, "Fair", tab, "_HDB_Custom", tab
        // still counts five, with no end date and no link. The fourth field, the category, is not
        // kept; textFromEvents() writes the custom category in its place.
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() != 5) continue;
        events.append(QVariantMap{{StartDateKey, fields[0]}, {EndDateKey, fields[1]}, {TitleKey, fields[2]},
                                  {LinkKey, fields[4]}});
    }
    return events;
}

QString PreferencePaneHistory::textFromEvents(const QVariantList& events)
{
    QString text;
    for (const QVariant& value : events) {
        const QVariantMap event = value.toMap();
        // Cleaning again here covers plain maps that never passed through an event object; a stray
        // tab would give the line six fields and lose the event at the next read.
        const auto field = [&](const QString& key) { return PreferencePaneHistoryEvent::fieldText(event.value(key).toString()); };
        text += field(StartDateKey) + QLatin1Char('\t') + field(EndDateKey) + QLatin1Char('\t') + field(TitleKey)
            + QLatin1Char('\t') + HistoryDatabaseCustomCategoryName + QLatin1Char('\t') + field(LinkKey)
            + QLatin1Char('\n');
    }
    return text;
}

void PreferencePaneHistory::loadNib()
{
    VLPreferencePane::loadNib();
    if (tableView_) tableView_->horizontalHeader()->setStretchLastSection(true);
}

void PreferencePaneHistory::update()
{
    // Reset before anything can fail, so that a failed read cannot leave the permission or the
    // text of an earlier one in force.
    readSucceeded_ = false;
    textAsRead_.clear();
    QVariantList events;
    const QString path = HistoryDatabase::customEventsFilePath();
    // exists() follows links and is false for one whose target is gone. Such a link counts as
    // present, so it is not mistaken for a missing file, which would allow writing.
    const bool present = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    bool readable = false;
    QString why;
    // The same bound as the history database's reader: a list of events, never a pipe or a device.
    const QByteArray data = present ? Platform::SafeFile::read(path, {32 * 1024 * 1024, QString(), true}, &readable, &why) : QByteArray();
    if (!present) {
        // No file yet is a valid empty list, so the first event added can be saved.
        readSucceeded_ = true;
    } else if (!readable) {
        Platform::log(QStringLiteral("The custom history events file \"%1\" could not be read: %2; it is left as it is")
                          .arg(path, why));
    } else {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder(data);
        if (decoder.hasError()) {
            Platform::log(QStringLiteral("The custom history events file \"%1\" is not UTF-8 text; it is left as it is").arg(path));
        } else {
            events = eventsFromText(text);
            readSucceeded_ = true;
        }
    }
    QVariantList objects;
    for (const QVariant& event : events)
        objects.append(Platform::toVariant(Platform::make<PreferencePaneHistoryEvent>(event.toMap())));
    // The text to compare with is formatted anew rather than taken from the file, so "\r\n"
    // endings or skipped lines do not count as a change. They disappear only when a real edit
    // causes a write.
    if (readSucceeded_) textAsRead_ = textFromEvents(events);
    // After a failed read the list is emptied too; events added to it then are not written.
    if (arrayController_) arrayController_->setContent(objects);
}

QVariantList PreferencePaneHistory::contentAsMaps() const
{
    QVariantList maps;
    if (!arrayController_) return maps;
    for (const QVariant& value : arrayController_->contentArray()) {
        if (auto* event = Platform::objectFromVariant<PreferencePaneHistoryEvent>(value)) maps.append(event->values());
        else if (value.typeId() == QMetaType::QVariantMap) maps.append(value);
    }
    return maps;
}

bool PreferencePaneHistory::writeCustomEvents()
{
    // Without the controller contentAsMaps() would be empty, and the file would be replaced by an
    // empty one.
    if (!readSucceeded_ || !arrayController_) return false;
    const QString text = textFromEvents(contentAsMaps());
    if (text == textAsRead_) return false;
    const QString path = HistoryDatabase::customEventsFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // The old file stays in place until commit() succeeds. After a failure textAsRead_ is
    // unchanged, so the next call tries again.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        Platform::log(QStringLiteral("The custom history events file \"%1\" could not be written: %2")
                          .arg(path, file.errorString()));
        return false;
    }
    // The written text becomes the new comparison, so the destructor does not write the same list
    // again after the pane was left.
    textAsRead_ = text;
    return true;
}

void PreferencePaneHistory::paneWillBeRemoved()
{
    writeCustomEvents();
    // Asked for whether or not the file was written.
    HistoryDatabase::sharedHistoryDatabase()->collectFilesAndRebuildDatabase(false);
}

void PreferencePaneHistory::add(QObject*)
{
    if (!arrayController_) return;
    const QString title = PreferencePaneNibs2::text("_Common_UnnamedTitle", "Unnamed", QStringLiteral("CoreCommon"),
                                                    QStringLiteral("OrvantaCore"));
    // Only the title is set; the dates and the link stay absent until the user fills them in.
    arrayController_->addObject(Platform::toVariant(Platform::make<PreferencePaneHistoryEvent>(QVariantMap{{TitleKey, title}})));
}

void PreferencePaneHistory::remove(QObject*)
{
    if (arrayController_) arrayController_->removeObjects(arrayController_->selectedObjects());
}

void PreferencePaneHistory::save(QObject*)
{
    paneWillBeRemoved();
}

#include "moc_PreferencePaneHistory.cpp"
