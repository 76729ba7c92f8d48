/*
 * Builds an options view in code, one row per option, with a label on the left and a spin box,
 * checkbox or pop-up on the right. The labels are measured first because they decide the width of
 * the view; then the controls are created, bound to the selection of a new object controller where
 * their kind calls for it, and recorded under their option keys. connectToOwner takes the result
 * of build and hands the view and the controller to the nib's owner.
 */
#include "Classes/FunctionPanes/OptionsNibRows.h"

#include <algorithm>

#include "Platform/Base/Localization.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/View.h"

#include <QLabel>
#include <QSpinBox>

namespace OptionsNibRowsFile {

constexpr int kRowHeight = 28;

// Platform views count from the bottom: placed from the top and kept there
// when the options view grows.
void placeFromTop(Platform::View* view, int parentHeight, int x, int top, int width, int height)
{
    // Turns a distance from the top into a y from the bottom: in a parent 120 high, a view 18 high
    // placed 8 from the top gets y = 94. The flexible bottom margin keeps that distance from the
    // top.
    view->setFrame(QRectF(x, parentHeight - top - height, width, height));
    view->setAutoresizingMask(Platform::ViewMinYMargin);
}

} // namespace OptionsNibRowsFile

OptionsNibRows::Rows OptionsNibRows::build(Platform::NibContext& nib, const QList<Option>& options, const QString& table,
                                           int extraHeight, int width)
{
    using namespace OptionsNibRowsFile;
    Rows rows;
    rows.controller = nib.make<Platform::ObjectController>();
    nib.addTopLevelObject(rows.controller);
    // Four options without extra height give 4 * 28 + 8 = 120.
    const int height = int(options.size()) * kRowHeight + 8 + extraHeight;
    const auto text = [&table](const char* key) { return Platform::localizedString(QLatin1String(key), table); };
    // A wider view gives its room to the labels, and the view widens until
    // the longest label fits (a translation may be longer than the English).
    QList<QLabel*> labels;
    int widestLabel = 0;
    for (const Option& option : options) {
        // Created without a parent, since the view cannot be made until the widest label is known;
        // the row loop gives each label its parent.
        labels.append(new QLabel(text(option.title)));
        widestLabel = std::max(widestLabel, labels.last()->sizeHint().width());
    }
    // The control column starts at 170 or further right. With width 300 and a widest label of 200
    // it starts at 220, and the view grows to 350. Labels are controlX - 20 wide, so the widest
    // one just fits.
    const int controlX = std::max({170, width - 130, widestLabel + 20});
    width = std::max(width, controlX + 130);
    rows.view = nib.make<Platform::View>(QRectF(0, 0, width, height));
    nib.addTopLevelObject(rows.view);
    // Rows are plain widgets placed from the top, so they stay at the top
    // when views are appended below.
    int y = 6;
    for (qsizetype index = 0; index < options.size(); ++index) {
        const Option& option = options[index];
        const QString keyPath = QStringLiteral("selection.") + QLatin1String(option.key);
        QLabel* label = labels[index];
        label->setParent(rows.view);
        label->setGeometry(10, y + 3, controlX - 20, 18);
        switch (option.kind) {
        case Kind::Integer: {
            auto* spin = new QSpinBox(rows.view);
            spin->setGeometry(controlX, y, 90, 22);
            spin->setRange(option.minimum, option.maximum);
            // Without keyboard tracking the spin box reports a typed number when editing ends, so
            // typing 25 does not first report 2.
            spin->setKeyboardTracking(false);
            nib.bind(spin, Platform::ValueBinding, rows.controller, keyPath);
            rows.controls.insert(QLatin1String(option.key), spin);
            break;
        }
        case Kind::Bool: {
            auto* check = new Platform::Button(QRectF(), rows.view);
            placeFromTop(check, height, controlX, y + 2, 120, 18);
            check->setButtonType(Platform::ButtonType::Switch);
            nib.bind(check, Platform::ValueBinding, rows.controller, keyPath);
            rows.controls.insert(QLatin1String(option.key), check);
            break;
        }
        case Kind::Choice:
        case Kind::PresenterChoice: {
            auto* popup = new Platform::PopUpButton(QRectF(), false, rows.view);
            placeFromTop(popup, height, controlX, y, 120, 22);
            // The items keep the order of option.choices. For a bound pop-up the index is the
            // value, so reordering the choices changes what an existing value selects.
            for (const char* choice : option.choices) popup->addItemWithTitle(text(choice));
            // A PresenterChoice pop-up gets its titles but no binding; it can be reached through
            // rows.controls under its option key.
            if (option.kind == Kind::Choice) nib.bind(popup, Platform::SelectedIndexBinding, rows.controller, keyPath);
            rows.controls.insert(QLatin1String(option.key), popup);
            break;
        }
        }
        y += kRowHeight;
    }
    return rows;
}

void OptionsNibRows::connectToOwner(Platform::NibContext& nib, const Rows& rows)
{
    // Outlets are matched by these names, so they have to agree with what the owner declares.
    nib.connectOutlet(nib.owner(), QStringLiteral("optionsView"), rows.view);
    nib.connectOutlet(nib.owner(), QStringLiteral("UIBindingsController"), rows.controller);
}
