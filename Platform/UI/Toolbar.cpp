/*
 * Builds a bar of widgets from items that a delegate names and supplies, and enables them by
 * whether something answers their actions. Setting the delegate or inserting an item runs makeItem
 * to get the items, then relayout to build the widgets, then validateVisibleItems to set the
 * enabled state. items_ holds the order shown, while owned_ marks the items the bar has to delete;
 * both hold weak pointers, since an owner may destroy its item early. relayout throws the old
 * cells away, but an item's own view is reused, so it must be unparented before its cell is
 * deleted.
 */
#include "Platform/UI/Toolbar.h"

#include "Platform/Base/InformalProtocol.h"
#include "Platform/Base/Log.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/ResponderChain.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace Platform {

namespace ToolbarDetail {

bool isStandard(const QString& identifier)
{
    return identifier == ToolbarFlexibleSpaceItemIdentifier || identifier == ToolbarSpaceItemIdentifier
        || identifier == ToolbarSeparatorItemIdentifier;
}

// A delegate that lacks the method gives an empty list, just like one that answers an empty list;
// makeItem takes an empty allowed list as no restriction.
QStringList askList(QObject* delegate, const char* name, Toolbar* toolbar)
{
    QVariant answer;
    if (!callInformalMethod(delegate, name, {QVariant::fromValue<QObject*>(toolbar)}, &answer)) return {};
    return answer.toStringList();
}

constexpr int kSpaceWidth = 16;
constexpr int kLabelGap = 2;

} // namespace ToolbarDetail

// MARK: - ToolbarItem

ToolbarItem::ToolbarItem(const QString& itemIdentifier, QObject* parent) : QObject(parent), identifier_(itemIdentifier) {}

ToolbarItem::~ToolbarItem()
{
    // view_ is a weak pointer, so this does nothing when the view has already been destroyed, for
    // instance by its parent widget.
    delete view_.data();
}

void ToolbarItem::setLabel(const QString& label)
{
    label_ = label;
    emit changed();
}

void ToolbarItem::setToolTip(const QString& toolTip)
{
    toolTip_ = toolTip;
    emit changed();
}

void ToolbarItem::setImage(const QImage& image)
{
    image_ = image;
    emit changed();
}

void ToolbarItem::setEnabled(bool enabled)
{
    // validateVisibleItems ends up here for autovalidating items after each action, so leaving
    // early spares their cells a needless refresh.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    emit changed();
}

void ToolbarItem::setView(QWidget* view)
{
    if (view_ == view) return;
    delete view_.data();
    view_ = view;
    emit changed();
}

bool ToolbarItem::sendAction()
{
    if (!enabled_ || action_.isEmpty()) return false;
    // The action may destroy this item or the whole toolbar, so the pointer is copied first and no
    // member is touched after the send. The weak copy turns null if the toolbar is gone.
    QPointer<Toolbar> toolbar = toolbar_;
    // A target that has been destroyed reads as null here, so the action then goes along the
    // responder chain.
    const bool sent = target_ ? Menu::sendAction(action_, target_, this) : ResponderChain::sendAction(action_, nullptr, this);
    if (toolbar) toolbar->validateVisibleItems();
    return sent;
}

// MARK: - Toolbar

Toolbar::Toolbar(const QString& identifier, QWidget* parent) : QWidget(parent), identifier_(identifier)
{
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(8, 4, 8, 4);
    layout_->setSpacing(8);
}

Toolbar::~Toolbar()
{
    // Widgets of items owned elsewhere must not die with the bar.
    for (const QPointer<ToolbarItem>& item : std::as_const(items_))
        if (item && item->view_ && item->view_->parent() != nullptr) item->view_->setParent(nullptr);
    for (const QPointer<ToolbarItem>& item : std::as_const(owned_)) delete item.data();
}

void Toolbar::setDelegate(QObject* delegate)
{
    // Must be stored before rebuild, because makeItem asks delegate_ for the items.
    delegate_ = delegate;
    rebuild(ToolbarDetail::askList(delegate, "toolbarDefaultItemIdentifiers", this));
}

QList<ToolbarItem*> Toolbar::items() const
{
    QList<ToolbarItem*> list;
    for (const QPointer<ToolbarItem>& item : items_)
        if (item) list << item.data();
    return list;
}

ToolbarItem* Toolbar::itemWithIdentifier(const QString& identifier) const
{
    for (ToolbarItem* item : items())
        if (item->itemIdentifier() == identifier) return item;
    return nullptr;
}

QStringList Toolbar::allowedItemIdentifiers() const
{
    return ToolbarDetail::askList(delegate_, "toolbarAllowedItemIdentifiers", const_cast<Toolbar*>(this));
}

ToolbarItem* Toolbar::makeItem(const QString& identifier)
{
    // Standard items skip both the allowed list and the delegate. Each call makes a new one, so a
    // bar can hold several separators or spaces.
    if (ToolbarDetail::isStandard(identifier)) {
        auto* item = new ToolbarItem(identifier);
        owned_ << item;
        return item;
    }
    const QStringList allowed = allowedItemIdentifiers();
    if (!allowed.isEmpty() && !allowed.contains(identifier)) {
        logf(QStringLiteral("Toolbar %@: item \"%@\" is not allowed"), identifier_, identifier);
        return nullptr;
    }
    QVariant answer;
    callInformalMethod(delegate_, "toolbarItemForItemIdentifier",
                       {QVariant::fromValue<QObject*>(this), identifier, true}, &answer);
    auto* item = qobject_cast<ToolbarItem*>(answer.value<QObject*>());
    if (!item) {
        logf(QStringLiteral("Toolbar %@: no item for \"%@\""), identifier_, identifier);
        return nullptr;
    }
    // The delegate may answer the same parentless item again, for instance on a later rebuild; the
    // check keeps it from being listed as owned twice.
    if (!item->parent() && !owned_.contains(item)) owned_ << item;
    return item;
}

void Toolbar::rebuild(const QStringList& identifiers)
{
    for (const QPointer<ToolbarItem>& item : std::as_const(items_))
        if (item) {
            // Items leaving the bar must release their views here: relayout only unparents the
            // views of items still in items_, and would delete the others along with their old
            // cells.
            item->toolbar_ = nullptr;
            if (item->view_) item->view_->setParent(nullptr);
        }
    items_.clear();
    for (const QString& identifier : identifiers)
        if (ToolbarItem* item = makeItem(identifier)) {
            item->toolbar_ = this;
            items_ << item;
        }
    relayout();
    validateVisibleItems();
}

bool Toolbar::insertItemWithItemIdentifier(const QString& identifier, qsizetype index)
{
    ToolbarItem* item = makeItem(identifier);
    if (!item) return false;
    item->toolbar_ = this;
    // With 5 items, index 9 becomes 5 and appends, and index -1 becomes 0 and puts the item first.
    items_.insert(std::clamp<qsizetype>(index, 0, items_.size()), item);
    relayout();
    validateVisibleItems();
    return true;
}

void Toolbar::removeItemAtIndex(qsizetype index)
{
    if (index < 0 || index >= items_.size()) return;
    QPointer<ToolbarItem> item = items_.takeAt(index);
    if (item) {
        item->toolbar_ = nullptr;
        if (item->view_) item->view_->setParent(nullptr);
        // Only items the bar owns die here, and their views with them; an item with another owner
        // survives and can be inserted again.
        if (owned_.removeAll(item) > 0) delete item.data();
    }
    relayout();
}

QWidget* Toolbar::widgetForItem(ToolbarItem* item)
{
    using namespace ToolbarDetail;
    const QString& id = item->itemIdentifier();
    if (id == ToolbarSeparatorItemIdentifier) {
        auto* line = new QFrame;
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setFixedHeight(40); // as tall as a button with its label
        return line;
    }
    if (id == ToolbarSpaceItemIdentifier) {
        auto* space = new QWidget;
        space->setFixedWidth(kSpaceWidth);
        return space;
    }
    // The button or control above its label.
    auto* cell = new QWidget;
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kLabelGap);
    QWidget* control = item->view_;
    if (control) {
        // A default QSizeF is invalid, so a control whose minSize was never set keeps its own
        // sizing; so does one with a zero width or height.
        if (item->minSize_.isValid() && !item->minSize_.isEmpty()) control->setFixedSize(item->minSize_.toSize());
        control->show();
        item->button_ = nullptr;
    } else {
        auto* button = new QToolButton;
        button->setAutoRaise(true);
        button->setIconSize(QSize(32, 32));
        // With the item as context, the connection ends when the item is destroyed, so the
        // captured pointer is not used after that.
        QObject::connect(button, &QToolButton::clicked, item, [item] { item->sendAction(); });
        item->button_ = button;
        control = button;
    }
    column->addWidget(control, 0, Qt::AlignHCenter);
    auto* label = new QLabel;
    label->setAlignment(Qt::AlignHCenter);
    column->addWidget(label, 0, Qt::AlignHCenter);
    // Keeps button and label in step with the item.
    auto sync = [item, label] {
        label->setText(item->label());
        if (auto* button = qobject_cast<QToolButton*>(item->button_.data())) {
            button->setIcon(QIcon(QPixmap::fromImage(item->image())));
            button->setToolTip(item->toolTip());
            button->setEnabled(item->isEnabled());
        }
        if (item->view_) item->view_->setEnabled(item->isEnabled());
        label->setEnabled(item->isEnabled());
    };
    // The cell is the context, so deleting it in relayout also ends this connection; otherwise a
    // later change of the item would write to a deleted label.
    QObject::connect(item, &ToolbarItem::changed, cell, sync);
    sync();
    return cell;
}

void Toolbar::relayout()
{
    // Controls of items are reused: take them out of the old cells first.
    for (const QPointer<ToolbarItem>& item : std::as_const(items_))
        if (item && item->view_) item->view_->setParent(nullptr);
    while (QLayoutItem* old = layout_->takeAt(0)) {
        // Stretches have no widget, and deleting null does nothing. Deleting a cell also takes its
        // button and label.
        delete old->widget();
        delete old;
    }
    bool flexible = false;
    for (ToolbarItem* item : items()) {
        if (item->itemIdentifier() == ToolbarFlexibleSpaceItemIdentifier) {
            layout_->addStretch(1);
            flexible = true;
            continue;
        }
        layout_->addWidget(widgetForItem(item), 0, Qt::AlignVCenter);
    }
    // Without a flexible space, a stretch at the end takes the free width and keeps the items
    // packed to the left.
    if (!flexible) layout_->addStretch(1);
    updateGeometry();
}

void Toolbar::validateVisibleItems()
{
    for (ToolbarItem* item : items()) {
        if (!item->autovalidates() || item->action().isEmpty()) continue;
        // A target that does not answer the action leaves the item without a receiver, and so
        // disabled; the responder chain is tried only when no target is set.
        QObject* receiver = item->target() && Menu::answersAction(item->target(), item->action())
            ? item->target()
            : (item->target() ? nullptr : ResponderChain::targetForAction(item->action(), nullptr, item));
        bool enabled = receiver != nullptr;
        QVariant answer;
        if (enabled && callInformalMethod(receiver, "validateToolbarItem", {QVariant::fromValue<QObject*>(item)}, &answer))
            enabled = answer.toBool();
        item->setEnabled(enabled);
    }
}

QSize Toolbar::sizeHint() const
{
    const QSize hint = QWidget::sizeHint();
    // A layout hint of 30 gives a height of 56, while one of 70 stays 70.
    return QSize(hint.width(), std::max(hint.height(), 56));
}

} // namespace Platform

#include "moc_Toolbar.cpp"
