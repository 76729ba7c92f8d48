#pragma once

#include <QHash>
#include <QList>
#include <QString>

class QWidget;

namespace Platform {
class NibContext;
class ObjectController;
class View;
} // namespace Platform

// The rows of an options nib made in code: a label and a control per option
// of a generator, each control bound to "selection.<key>" of the nib's
// object controller. The chart and report panes' options nibs are made of
// them.
namespace OptionsNibRows {

// PresenterChoice: an empty pop-up the presenter fills and binds itself.
enum class Kind { Integer, Bool, Choice, PresenterChoice };

struct Option {
    const char* key;
    Kind kind;
    int minimum;
    int maximum;
    const char* title;          // a key of the titles' table
    QList<const char*> choices; // titles of 0, 1, ... for a choice
};

struct Rows {
    Platform::ObjectController* controller = nullptr;
    Platform::View* view = nullptr;
    // Each row's control by its option key (for outlets of a presenter).
    QHash<QString, QWidget*> controls;
};

// The controller and the view (both top-level objects of the nib), the rows
// at the view's top and extraHeight points left free below them, the view
// width points wide; titles from table of the main bundle.
Rows build(Platform::NibContext& nib, const QList<Option>& options, const QString& table, int extraHeight = 0, int width = 300);

// Connects the view and the controller to the owner's "optionsView" and
// "UIBindingsController".
void connectToOwner(Platform::NibContext& nib, const Rows& rows);

} // namespace OptionsNibRows
