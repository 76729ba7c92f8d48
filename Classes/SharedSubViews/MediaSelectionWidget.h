#pragma once

#include "Classes/SharedSubViews/SelectionWidgetSupport.h"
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
class MediaSelectionWidget : public BaseSelectionWidget {
    Q_OBJECT
public:
    // The context is not held: it must outlive the widget.
    explicit MediaSelectionWidget(Platform::ManagedObjectContext* context, QObject* parent = nullptr);
    // For callers that make the picker by name (the class registry, with the
    // Qt parent only): the context (a ManagedObjectContext), before the
    // first show; anything else is ignored.
    explicit MediaSelectionWidget(QObject* parent);
    ~MediaSelectionWidget() override;

    // Null for an empty text.
    static Platform::Predicate predicateForSearchString(const QString& text);
    // The first selected medium, null when none is selected.
    BaseMedia* selectedMedia() const;
    // The same as a Ref<Object> value (invalid when none), for callers by name.
    Q_INVOKABLE QVariant selectedMediaObject() const;


    QString nibName() const override;
    void nibDidLoad() override;

    // --- parts (null before the first show)
    Platform::ArrayController* mediaArrayController() const { return mediaArrayController_.data(); }
    Platform::Button* selectButton() const { return selectButton_.data(); }

    static void registerNib();

protected:
    Platform::ArrayController* pickerArrayController() const override;
    Platform::Predicate pickerPredicate(const QString& searchText) const override { return predicateForSearchString(searchText); }
    bool hasChosenObject() const override { return selectedMedia() != nullptr; }

private:
    QPointer<Platform::ArrayController> mediaArrayController_;
    QPointer<Platform::Button> selectButton_;
};
