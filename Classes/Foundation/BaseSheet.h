#pragma once

#include "Platform/UI/Nib.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class BaseSheet;
class QPushButton;

// The title header of a sheet: the window's tint (or its parent's), a
// separator line under it for style 0, and the embossed title.
class BaseSheet_HeaderView : public Platform::View {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 38;

    BaseSheet_HeaderView(const QRectF& frame, BaseSheet* baseSheet);
    void setHeaderStyle(qint64 style) { style_ = style; }
    qint64 headerStyle() const { return style_; }
    bool isFlipped() const override { return true; }
    void setTitle(const QString& title) { title_ = title; }
    QString title() const { return title_; }
    void drawRect(const QRectF& dirtyRect) override;
    BaseSheet* baseSheet() const { return baseSheet_.data(); }
    void setBaseSheet(BaseSheet* sheet) { baseSheet_ = sheet; }

private:
    QPointer<BaseSheet> baseSheet_;
    QString title_;
    qint64 style_ = 0;
};

// Holds the sheet's bottom bar: the tint fill and a separator line along its
// upper edge.
class BaseSheet_FooterView : public Platform::View {
    Q_OBJECT
public:
    BaseSheet_FooterView(const QRectF& frame, BaseSheet* baseSheet);
    bool isOpaque() const override { return false; }
    void drawRect(const QRectF& dirtyRect) override;
    BaseSheet* baseSheet() const { return baseSheet_.data(); }
    void setBaseSheet(BaseSheet* sheet) { baseSheet_ = sheet; }

private:
    QPointer<BaseSheet> baseSheet_;
};

// Base of the application's own dialogs. A subclass names its nib (whose
// File's Owner is the sheet, with the outlets "contentView" and, optionally,
// "bottomBarContentView") and answers the hooks; the base builds the window
// around the content, with a header when titleForHeader() answers a title and
// a footer behind the bottom bar, and opens it as a sheet on a window or
// application-modally.
//
// Creating: construct the subclass, store what the hooks need, then call
// init() — create<T>(...) does both. The hooks are virtual, so init() cannot
// run inside the constructor.
//
// Ownership: a sheet is held by std::shared_ptr (create<T> answers one).
// While it is open it holds a reference to itself, so its creator may drop
// its own right after opening it; close() gives that reference up at the end
// of the current event (RunLoop end-of-pass), so code after close() in the
// same action may still use the sheet. A sheet not held by a shared_ptr (on
// the stack, say) holds no such reference: its owner keeps it alive while it
// is open. The sheet owns its window (and through it the header, the footer
// and the nib's views placed there) and the nib's top-level objects.
class BaseSheet : public QObject, public std::enable_shared_from_this<BaseSheet> {
    Q_OBJECT
public:
    static constexpr qreal kHeaderHeight = BaseSheet_HeaderView::kHeight;

    explicit BaseSheet(QObject* parent = nullptr);
    ~BaseSheet() override;

    // Loads the nib and builds the window. Answers this.
    BaseSheet* init();

    template <class T, class... Args>
    static std::shared_ptr<T> create(Args&&... args)
    {
        std::shared_ptr<T> sheet(new T(std::forward<Args>(args)...));
        sheet->init();
        return sheet;
    }

    // Shows the dialog as a sheet on window (nothing when it is open). Closes
    // the topmost floating widget first. A subclass may show something else
    // instead (an alert when it has nothing to offer).
    virtual void openAsSheetModalForWindow(Platform::Window* window);
    // Runs the dialog application-modally until close(); answers
    // modalSessionResult() (0 at once when it is open).
    qint64 openAsModal();
    // Ends the sheet or the modal run; buttons of the nib target it.
    Q_INVOKABLE void close(QObject* sender = nullptr);

    // For nib builders: a bottom bar width points wide with one default
    // "Done" button at its right, connected as the owner's bottom bar. The
    // button sends close: to the owner (a subclass's own close answers).
    static QPushButton* addDoneBottomBar(Platform::NibContext& nib, BaseSheet* owner, qreal width);
    // For nib builders: the nib's content view and bottom bar as its
    // top-level objects, connected as the owner's.
    static void installNibViews(Platform::NibContext& nib, BaseSheet* owner, Platform::View* content, Platform::View* bar);
    // For nib builders: a click of button calls action on the sheet while
    // the sheet exists, with the button as sender.
    template <class Sheet>
    static void connectClicked(QPushButton* button, Sheet* sheet, void (Sheet::*action)(QObject*))
    {
        QPointer<Sheet> guarded(sheet);
        QObject::connect(button, &QPushButton::clicked, sheet, [guarded, action, button] {
            if (guarded) (guarded.data()->*action)(button);
        });
    }

    // --- hooks
    virtual QString titleForHeader() const { return QString(); }
    virtual void nibDidLoad() {}
    virtual void sheetWillAppear() {}
    virtual void sheetDidAppear() {}
    virtual QString nibName() const { return QString(); }
    virtual bool isResizable() const { return false; }
    virtual qint64 headerStyle() const { return 0; }
    virtual QSizeF minSheetSize() const { return QSizeF(500, 400); }
    virtual QSizeF maxSheetSize() const { return QSizeF(2000, 2000); }

    // --- state
    Platform::Window* windowForSheet() const { return windowForSheet_.data(); }
    void setWindowForSheet(Platform::Window* window) { windowForSheet_ = window; }
    // The dialog window; null when the nib failed to load.
    Platform::Window* sheet() const { return sheet_.get(); }
    bool openedAsSheet() const { return openedAsSheet_; }
    bool isOpen() const { return isOpen_; }
    qint64 modalSession() const { return modalSession_; }
    qint64 modalSessionResult() const { return modalSessionResult_; }
    void setModalSessionResult(qint64 result) { modalSessionResult_ = result; }
    Platform::View* contentView() const { return contentView_.data(); }
    Q_INVOKABLE void setContentView(Platform::View* view) { contentView_ = view; }
    Platform::View* bottomBarContentView() const { return bottomBarContentView_.data(); }
    Q_INVOKABLE void setBottomBarContentView(Platform::View* view) { bottomBarContentView_ = view; }
    BaseSheet_HeaderView* headerView() const { return headerView_.data(); }
    BaseSheet_FooterView* footerView() const { return footerView_.data(); }
    const QList<Platform::QObjectPointer>& topLevelObjectsFromNib() const { return topLevelObjectsFromNib_; }
    // What the window was given as its limits (the Qt limits of a resizable
    // window are widened to its built size when that lies outside them).
    QSizeF minSize() const { return minSize_; }
    QSizeF maxSize() const { return maxSize_; }

    // Closes the topmost floating widget; called when a sheet opens on a
    // window. Set at start-up; nothing when unset.
    static void setCloseTopmostWidgetHandler(std::function<void()> handler);

protected:
    void loadNib();
    void createSheet();

private:
    void logMissingWindow() const;
    void retainWhileOpen();
    void releaseAtEndOfPass();

    std::unique_ptr<Platform::Window> sheet_;
    QList<Platform::QObjectPointer> topLevelObjectsFromNib_;
    QList<Platform::ObjectRef> topLevelValuesFromNib_;
    QPointer<Platform::Window> windowForSheet_;
    bool openedAsSheet_ = false;
    bool isOpen_ = false;
    qint64 modalSession_ = 0;
    QPointer<Platform::View> contentView_;
    QPointer<Platform::View> bottomBarContentView_;
    QPointer<BaseSheet_FooterView> footerView_;
    QPointer<BaseSheet_HeaderView> headerView_;
    qint64 modalSessionResult_ = 0;
    QSizeF minSize_;
    QSizeF maxSize_;
    std::shared_ptr<BaseSheet> selfWhileOpen_;
};
