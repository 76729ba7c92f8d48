#pragma once

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/Predicate.h"

#include <QPointer>
#include <QString>

namespace Platform {
class ArrayController;
class Button;
class TextField;
} // namespace Platform
class AquaSelectionContextualTableView;
class BaseMedia;

// A popover to pick one medium of a tree from a searchable list of every
// medium ("BaseMedia") sorted by title.
//
// Made with the context; the caller sets the commit target and action and
// shows it; the action reads selectedMedia(), null when nothing was selected
// (the Select button, or a double click below the rows: a double click
// anywhere in the list commits). Return in the list commits while a medium
// is selected and is always consumed; Delete does nothing.
//
// Search: the medium's title must contain the whole typed text (not split
// into words), ignoring case and diacritics; the text is a value.
class MediaSelectionWidget : public BaseFloatingWidget {
    Q_OBJECT
public:
    // The context is not held: it must outlive the widget.
    explicit MediaSelectionWidget(Platform::ManagedObjectContext* context, QObject* parent = nullptr);
    // For callers that make the picker by name (the class registry, with the
    // Qt parent only): the context (a ManagedObjectContext), before the
    // first show; anything else is ignored.
    explicit MediaSelectionWidget(QObject* parent);
    Q_INVOKABLE void setUpWithManagedObjectContext(QObject* context);
    ~MediaSelectionWidget() override;

    // Null for an empty text.
    static Platform::Predicate predicateForSearchString(const QString& text);
    Q_INVOKABLE void searchFieldChanged(QObject* sender = nullptr);
    // The first selected medium, null when none is selected.
    BaseMedia* selectedMedia() const;
    // The same as a Ref<Object> value (invalid when none), for callers by name.
    Q_INVOKABLE QVariant selectedMediaObject() const;

    Q_INVOKABLE bool keyPressed(QString characters);
    Q_INVOKABLE bool aquaSelectionContextualTableViewPerformDeleteAction() { return false; }

    QString nibName() const override;
    void nibDidLoad() override;
    void widgetDidOpen() override;

    // --- parts (null before the first show)
    Platform::ManagedObjectContext* context() const { return context_.data(); }
    Platform::ArrayController* mediaArrayController() const { return mediaArrayController_.data(); }
    Platform::TextField* searchField() const { return searchField_.data(); }
    AquaSelectionContextualTableView* tableView() const { return tableView_.data(); }
    Platform::Button* selectButton() const { return selectButton_.data(); }

    static void registerNib();

private:
    QPointer<Platform::ManagedObjectContext> context_;
    QPointer<Platform::ArrayController> mediaArrayController_;
    QPointer<Platform::TextField> searchField_;
    QPointer<AquaSelectionContextualTableView> tableView_;
    QPointer<Platform::Button> selectButton_;
};
