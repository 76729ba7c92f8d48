/*
 * Fills a popover with one tick row per label plus a private row, and turns each click into two
 * calls on targets the caller has set. The constructor builds the list and the button and makes
 * the widget itself the target of both. When a row changes, checkBoxSelectionViewChanged reads the
 * whole list again instead of tracking single clicks, turns row identifiers back into labels
 * through the context, and sends the results by looking up the receiving method in the target's Qt
 * meta-object. The context, window and views are held by weak pointers, so they are tested before
 * use.
 */
#include "Classes/SharedSubViews/SelectLabelsWidget.h"

#include "Classes/Foundation/CheckBoxSelectionView.h"
#include "Classes/SharedSubViews/EditLabelsSheet.h"
#include "OrvantaCore/Model/BaseObject.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Label.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Window.h"

#include <QMetaMethod>
#include <QSet>

namespace SelectLabelsWidgetDetail {

// The strip for the button is cut from the height, leaving the list 300 - 32 = 268 points. With
// the inset on both sides the button measures 244 by 26.
constexpr double contentWidth = 250;
constexpr double contentHeight = 300;
constexpr double buttonStripHeight = 32;
constexpr double buttonInset = 3;

// Whether a parameter of that type takes the widget: QObject* or a pointer to
// any class the widget is.
bool acceptsWidget(const QByteArray& typeName, const QObject* widget)
{
    if (!typeName.endsWith('*')) return false;
    const QByteArray className = typeName.chopped(1).trimmed();
    // Classes are compared by name as text, so for "QObject*" the walk goes up from the widget's
    // own class until it reaches "QObject".
    for (const QMetaObject* meta = widget->metaObject(); meta; meta = meta->superClass())
        if (className == meta->className()) return true;
    return false;
}

// Sends a two-part selector ("labelsChanged:inWidget:") to the Q_INVOKABLE
// method of that name taking (const QVariant&, widget). Nothing when the
// target lacks it.
void sendValueAndWidget(QObject* target, const QString& action, const QVariant& value, QObject* widget)
{
    if (!target || action.isEmpty()) return;
    // Just the part before the first colon counts: "labelsChanged:inWidget:" looks for
    // "labelsChanged". The second part is not compared with anything.
    const QByteArray name = action.section(QLatin1Char(':'), 0, 0).toUtf8();
    const QMetaObject* meta = target->metaObject();
    // From the most derived class up, so an override wins.
    for (int index = meta->methodCount() - 1; index >= 0; --index) {
        const QMetaMethod method = meta->method(index);
        // Overloads with the same name but another signature are passed over, and the search goes
        // on.
        if (method.name() != name || method.parameterCount() != 2) continue;
        if (method.parameterMetaType(0) != QMetaType::fromType<QVariant>()) continue;
        if (!acceptsWidget(method.parameterTypes().at(1), widget)) continue;
        // moc makes QObject the first base of every Q_OBJECT class, so the
        // QObject pointer is the pointer of the parameter's class as well.
        QVariant argument = value;
        QObject* pointer = widget;
        // Slot 0 is for the return value, and null discards it. The other slots hold addresses of
        // the arguments, which is why the widget pointer needs a variable of its own.
        void* args[] = {nullptr, &argument, &pointer};
        QMetaObject::metacall(target, QMetaObject::InvokeMetaMethod, method.methodIndex(), args);
        return;
    }
}

} // namespace SelectLabelsWidgetDetail

struct SelectLabelsWidget::Private {
    QPointer<Platform::ManagedObjectContext> context;
    QPointer<Platform::Window> windowForSheet;
    QPointer<CheckBoxSelectionView> checkBoxSelectionView;
    // Ours until the popover takes it on first show.
    QPointer<Platform::View> ownedContentView;
};

SelectLabelsWidget::SelectLabelsWidget(const QList<Platform::ManagedObjectRef>& selectedLabels, bool isPrivate,
                                       Platform::ManagedObjectContext* context, Platform::Window* windowForSheet,
                                       QObject* parent)
    : BaseFloatingWidget(parent), d(std::make_unique<Private>())
{
    using namespace SelectLabelsWidgetDetail;
    d->context = context;
    d->windowForSheet = windowForSheet;

    auto* content = new Platform::View(QRectF(0, 0, contentWidth, contentHeight));
    content->setAutoresizesSubviews(true);
    d->ownedContentView = content;

    auto* view = new CheckBoxSelectionView(QRectF(0, buttonStripHeight, contentWidth, contentHeight - buttonStripHeight));
    view->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    content->addSubview(view);
    d->checkBoxSelectionView = view;

    // Ticks are matched by object address, so a label starts ticked only if the context returns
    // the very object passed in selectedLabels.
    QSet<const Platform::ManagedObject*> ticked;
    for (const Platform::ManagedObjectRef& label : selectedLabels)
        if (label) ticked.insert(label.get());
    // Without a context the list holds just the private row.
    if (context) {
        for (const Platform::ManagedObjectRef& object : ContextAdditions::allLabelsInContext(*context)) {
            const auto* label = dynamic_cast<const Label*>(object.get());
            if (!label) continue;
            // The row carries the object ID as a string, which checkBoxSelectionViewChanged later
            // resolves to the label again.
            view->addRowWithIdentifier(label->objectIDString(), label->title(), Platform::Images::imageNamed(label->icon()),
                                       ticked.contains(label));
        }
    }
    view->sortRowsByLabel();
    // The private row is added after sorting, so it stays last.
    view->addRowWithIdentifier(PrivateIdentifier,
                               Platform::localizedString(QStringLiteral("_IsPrivateLabel"),
                                                         QStringLiteral("SharedEditSheetContentSubViews")),
                               Platform::Images::imageNamed(BaseObject::privateLabelImage()), isPrivate);
    view->finishedAdding();
    view->setChangesTarget(this);
    view->setChangesAction(QStringLiteral("checkBoxSelectionViewChanged:"));

    auto* button = new Platform::Button(QRectF(buttonInset, buttonInset, contentWidth - 2 * buttonInset,
                                               buttonStripHeight - 2 * buttonInset));
    button->setBezelStyle(Platform::BezelStyle::RoundRect);
    button->setControlSize(Platform::ControlSize::Small);
    button->setTitle(Platform::localizedString(QStringLiteral("_SelectLabelsWidget_EditLabels")));
    button->setTarget(this);
    button->setAction(QStringLiteral("openEditLabelsSheet:"));
    // The button stretches in width but keeps its height; extra height goes to the list above it.
    button->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewMaxYMargin);
    button->setObjectName(QStringLiteral("editLabelsButton"));
    content->addSubview(button);

    setContentView(content);
}

SelectLabelsWidget::~SelectLabelsWidget()
{
    // A parent means the popover has taken the view and will delete it; deleting it here is only
    // for a widget that was never shown.
    if (d->ownedContentView && !d->ownedContentView->parent()) delete d->ownedContentView.data();
}

Platform::ManagedObjectContext* SelectLabelsWidget::managedObjectContext() const
{
    return d->context.data();
}

Platform::Window* SelectLabelsWidget::windowForSheet() const
{
    return d->windowForSheet.data();
}

CheckBoxSelectionView* SelectLabelsWidget::checkBoxSelectionView() const
{
    return d->checkBoxSelectionView.data();
}

void SelectLabelsWidget::checkBoxSelectionViewChanged(QObject*)
{
    CheckBoxSelectionView* view = d->checkBoxSelectionView.data();
    if (!view) return;
    // In the rows' order (by title), so callers see a stable list.
    QVariantList labels;
    // With rows A (ticked), B (not ticked) and the private row (ticked), labels becomes [A] and
    // isPrivate true.
    bool isPrivate = false;
    for (const QVariantMap& row : view->items()) {
        const QVariant identifier = row.value(QStringLiteral("identifier"));
        if (!view->isChecked(identifier)) continue;
        // Tested before the lookup because this identifier is not an object ID.
        if (identifier.toString() == PrivateIdentifier) {
            isPrivate = true;
            continue;
        }
        // Skips the label but not the loop, so the private row is still read when the context is
        // gone.
        if (!d->context) continue;
        // A label deleted since the widget opened no longer resolves.
        Platform::ManagedObjectRef object = d->context->objectForID(identifier.toString());
        if (dynamic_cast<Label*>(object.get())) labels.append(Platform::toVariant(object));
    }
    // The first receiver may destroy the widget, after which reading the second target and action
    // would touch freed memory.
    QPointer<SelectLabelsWidget> self(this);
    SelectLabelsWidgetDetail::sendValueAndWidget(changesTarget(), changesAction(), labels, this);
    if (!self) return;
    SelectLabelsWidgetDetail::sendValueAndWidget(isPrivateChangesTarget(), isPrivateChangesAction(), QVariant(isPrivate),
                                                 this);
}

void SelectLabelsWidget::openEditLabelsSheet(QObject*)
{
    // Copied first so that nothing after close() reads d, in case closing destroys the widget.
    QPointer<Platform::ManagedObjectContext> context = d->context;
    QPointer<Platform::Window> window = d->windowForSheet;
    close();
    if (context && window) EditLabelsSheet::openForContext(context.data(), window.data());
}

#include "moc_SelectLabelsWidget.cpp"
