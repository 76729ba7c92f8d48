#pragma once

#include "Classes/Foundation/NibLoadingView.h"

#include "Platform/UI/ArrayController.h"

#include <QImage>
#include <QPointer>
#include <QTableView>
#include <QString>
#include <QVariant>
#include <QVariantList>

// What the options list tells its delegate. A QObject delegate may instead
// answer `Q_INVOKABLE void didSelectOptionWithTag(int tag, QVariant userInfo)`.
class OptionsTableViewDelegateProtocol {
public:
    virtual ~OptionsTableViewDelegateProtocol() = default;
    virtual void didSelectOptionWithTag(int tag, const QVariant& userInfo) = 0;
};

// A nib-loaded list of options, each a map {"title", "icon", "tag",
// "userInfo"}; clicking an option's row reports its tag and user info to the
// delegate. Made in code with initWithSuperview() (NibLoadingView).
class OptionsTableView : public NibLoadingView {
    Q_OBJECT
public:
    static inline const QString NibName = QStringLiteral("OptionsTableView.nib");
    // Height of one option's row, in points.
    static constexpr double rowHeight = 28;

    explicit OptionsTableView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~OptionsTableView() override;

    // Registers the nib "OptionsTableView.nib" (done on first use as well).
    static void registerNib();

    // The delegate is not retained.
    QObject* delegate() const { return delegate_.data(); }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }

    void addOptionWithTitle(const QString& title, const QImage& icon, int tag, const QVariant& userInfo);
    const QVariantList& options() const { return options_; }

    // A row's button: the chosen option (the table's selected row) goes to
    // the delegate; nothing without a selection or a delegate that answers.
    Q_INVOKABLE void optionButtonClicked(QObject* sender);
    bool tableViewShouldSelectRow(QTableView* tableView, int row) const;

    QString nibName() const override { return NibName; }
    void nibDidLoad() override;
    void contentViewDidAddToSuperView() override {}
    void contentViewWillBeRemovedFromSuperView() override {}

    // Outlets.
    Platform::ArrayController* optionsArrayController() const { return optionsArrayController_.data(); }
    Q_INVOKABLE void setOptionsArrayController(QObject* controller);
    QTableView* tableView() const { return tableView_.data(); }
    Q_INVOKABLE void setTableView(QObject* tableView);

    // The row the table has selected, or -1.
    int selectedRow() const;

private:
    QPointer<QObject> delegate_;
    QVariantList options_;
    QPointer<Platform::ArrayController> optionsArrayController_;
    QPointer<QTableView> tableView_;
};
