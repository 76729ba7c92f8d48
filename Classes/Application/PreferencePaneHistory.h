#pragma once

#include "Classes/Application/VLPreferencePane.h"
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/Base/Object.h"

#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>


// One of the user's historical events: a small dictionary of texts under
// "title", "startDate", "endDate" and "link" (any of them may be absent).
// Tabs and line breaks become blanks as they are set, since the events file
// separates fields and events with them.
class PreferencePaneHistoryEvent : public Platform::Object {
public:
    PreferencePaneHistoryEvent() = default;
    explicit PreferencePaneHistoryEvent(const QVariantMap& values);

    QVariantMap values() const { return values_; }
    QVariant valueForKey(const QString& key) const override;
    bool automaticallyNotifiesObserversForKey(const QString&) const override { return true; }

    // The text with tabs, line feeds, carriage returns and other line or
    // paragraph separators replaced by blanks.
    static QString fieldText(const QString& text);

protected:
    void applyValueForKey(const QVariant& value, const QString& key) override;

private:
    QVariantMap values_;
};

// The user's own historical events, shown by the history database beside
// its world history. They live in "Custom History Events.hdbref" in the
// application-support folder: UTF-8, one line per event, five tab-separated
// fields (start date, end date, title, "_HDB_Custom", link).
//
// The pane reads the file when shown and writes it when left (and when the
// user saves), then has the history database rebuild itself. The file is
// written only after it was read successfully (an unreadable file is never
// overwritten with an empty list) and only when the list differs from what
// was read; it is replaced atomically.
class PreferencePaneHistory : public VLPreferencePane {
    Q_OBJECT
    Q_PROPERTY(AquaSelectionInfoTableView* tableView READ tableView WRITE setTableView)
    Q_PROPERTY(Platform::ArrayController* arrayController READ arrayController WRITE setArrayController)

public:
    static inline const QString TitleKey = QStringLiteral("title");
    static inline const QString StartDateKey = QStringLiteral("startDate");
    static inline const QString EndDateKey = QStringLiteral("endDate");
    static inline const QString LinkKey = QStringLiteral("link");

    Q_INVOKABLE explicit PreferencePaneHistory(QObject* parent = nullptr);
    ~PreferencePaneHistory() override;

    AquaSelectionInfoTableView* tableView() const { return tableView_.data(); }
    void setTableView(AquaSelectionInfoTableView* table) { tableView_ = table; }
    Platform::ArrayController* arrayController() const { return arrayController_.data(); }
    void setArrayController(Platform::ArrayController* controller) { arrayController_ = controller; }

    // The file's format: text → events (QVariantMaps; lines without exactly
    // five fields skipped) and events → text (every line five fields).
    static QVariantList eventsFromText(const QString& text);
    static QString textFromEvents(const QVariantList& events);

    void loadNib() override;
    void update() override;
    void paneWillBeRemoved() override;
    Q_INVOKABLE void add(QObject* sender);
    Q_INVOKABLE void remove(QObject* sender);
    Q_INVOKABLE void save(QObject* sender);

    // Whether the last read gave a list the pane may write back.
    bool lastReadSucceeded() const { return readSucceeded_; }
    // Writes the list when it may and must (see the class comment); true
    // when the file was written.
    bool writeCustomEvents();

private:
    QVariantList contentAsMaps() const;

    QPointer<AquaSelectionInfoTableView> tableView_;
    QPointer<Platform::ArrayController> arrayController_;
    bool readSucceeded_ = false;
    QString textAsRead_;
};
