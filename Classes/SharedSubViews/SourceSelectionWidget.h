#pragma once

#include "Classes/SharedSubViews/SelectionWidgetSupport.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/Predicate.h"

#include <QPointer>
#include <QString>
#include <QVariantList>

namespace Platform {
class Button;
class TextField;
} // namespace Platform
class AquaSelectionContextualTableView;
class PreferenceSavingArrayController;

// A popover to pick sources of a tree from a searchable list.
//
// Made with the context; the caller may set the sources to leave out and the
// OK button's title, sets the commit target and action and shows it; the
// action reads selectedSources() (empty when the OK button was pressed with
// nothing selected). Commit paths: the OK button, Return in the list while a
// source is selected (Return is always consumed), a double click on a row.
// Delete does nothing.
//
// Search: trimmed, split at single blanks, every word contained in the
// source's title ignoring case and diacritics; words are values (quotes,
// '%', '\', '*', '?' match as they are). The sort order the user picks is
// stored under "SourceSelectionWidgetArrayController"; without one the list
// sorts by title, ascending.
class SourceSelectionWidget : public BaseSelectionWidget {
    Q_OBJECT
public:
    static inline const QString KeyForPreferences = QStringLiteral("SourceSelectionWidgetArrayController");

    // The context is not held: it must outlive the widget.
    explicit SourceSelectionWidget(Platform::ManagedObjectContext* context, QObject* parent = nullptr);
    // For callers that make the picker by name (the class registry, with the
    // Qt parent only): the context (a ManagedObjectContext), before the
    // first show; anything else is ignored.
    explicit SourceSelectionWidget(QObject* parent);
    ~SourceSelectionWidget() override;

    Platform::Predicate predicateForSearchString(const QString& text) const;

    Q_INVOKABLE QVariantList selectedSources() const;
    const QVariantList& filteredSources() const { return filteredSources_; }
    // The sources to leave out (Ref<Object> values); the list follows at once.
    Q_INVOKABLE void setFilteredSources(const QVariantList& sources);

    QString OKButtonTitle() const { return OKButtonTitle_; }
    // Retitles the button at once unless the title is empty.
    Q_INVOKABLE void setOKButtonTitle(const QString& title);

    Q_INVOKABLE void tableViewDoubleClicked(QObject* sender = nullptr);

    QString nibName() const override;
    void nibDidLoad() override;

    // --- parts (null before the first show)
    PreferenceSavingArrayController* sourcesArrayController() const { return sourcesArrayController_.data(); }
    Platform::Button* OKButton() const { return OKButton_.data(); }

    static void registerNib();

protected:
    Platform::ArrayController* pickerArrayController() const override;
    Platform::Predicate pickerPredicate(const QString& searchText) const override { return predicateForSearchString(searchText); }
    bool hasChosenObject() const override { return !selectedSources().isEmpty(); }

private:
    QVariantList filteredSources_;
    QString OKButtonTitle_;
    QPointer<PreferenceSavingArrayController> sourcesArrayController_;
    QPointer<Platform::Button> OKButton_;
};
