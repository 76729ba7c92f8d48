#pragma once

#include "Classes/EditSheet/BaseEditSheetContentSubView.h"
#include "OrvantaCore/Model/BaseObject.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QSizeF>

#include <memory>

namespace Platform {
class Menu;
class MenuItem;
} // namespace Platform

class BaseLargeTitleContentSubView;
class BaseLargeTitleContentSubViewHeaderViewPaperClipView;

// A header clipped to the top of the page beside the large title. Not
// flipped (origin bottom left). The section places it (frame) and then sends
// layoutSubViews; the paper clip hangs from the header's top edge at
// percentageXPositionForPaperClip of the free width (0 left, 1 right).
class BaseLargeTitleContentSubViewHeaderView : public Platform::View {
    Q_OBJECT
public:
    BaseLargeTitleContentSubViewHeaderView();
    ~BaseLargeTitleContentSubViewHeaderView() override;

    // A 100 × 100 frame; keeps the section (not owned) and adds the clip when
    // showPaperClip says so. Subclasses call the base first.
    virtual void initWithBaseLargeTitleContentSubView(BaseLargeTitleContentSubView* subView);

    BaseLargeTitleContentSubView* subView() const { return subView_.data(); }
    // Null when the header shows no clip.
    BaseLargeTitleContentSubViewHeaderViewPaperClipView* paperClipView() const { return paperClipView_; }

    virtual void layoutSubViews();
    virtual QSizeF requiredSize() const { return QSizeF(100, 100); }
    virtual bool showPaperClip() const { return true; }
    virtual float percentageXPositionForPaperClip() const { return 1.0f; }

    // A random angle from -5 up to (not including) +5 degrees.
    static float randomRotation();

protected:
    QPointer<BaseLargeTitleContentSubView> subView_;
    BaseLargeTitleContentSubViewHeaderViewPaperClipView* paperClipView_ = nullptr;   // a subview
};

// The rotated note on the right: bookmarked or not (marker), private (lock),
// red for the start person. A click opens the bookmark menu. It observes the
// object's "isBookmarked", "isPrivate" and, for a person, "isStartPerson",
// and redraws on their changes. Model changes go straight to the object.
class BaseLargeTitleContentSubViewBookmarkHeaderView : public BaseLargeTitleContentSubViewHeaderView {
    Q_OBJECT
public:
    BaseLargeTitleContentSubViewBookmarkHeaderView();
    ~BaseLargeTitleContentSubViewBookmarkHeaderView() override;

    // Keeps the section's objectToBookmark and observes it.
    void initWithBaseLargeTitleContentSubView(BaseLargeTitleContentSubView* subView) override;

    BaseObject* objectToBookmark() const { return objectToBookmark_.get(); }
    float noteRotation() const { return noteRotation_; }
    void setNoteRotation(float degrees) { noteRotation_ = degrees; update(); }
    bool mouseIsInside() const { return mouseIsInside_; }
    // Redraws counted, so that one can see the note follows its object.
    int observedChanges() const { return observedChanges_; }

    // "EditSheetViewNoteRed.png" for the start person, else "EditSheetViewNote.png".
    QString notePictureName() const;
    // The note's rect before rotation: the part of the bounds below the page's
    // top edge, inset by 2, fitted to the note picture.
    QRectF noteRect() const;

    // The menu a click shows (the caller owns it): add or remove bookmark, make
    // start person (persons that are not yet), private or not, and a submenu
    // of every bookmarked object of the same entity ("_NoBookmarksFoundMenuItem"
    // when there is none). Titles from the table "SharedEditSheetContentSubViews".
    Platform::Menu* bookmarkMenu();

    void updateTrackingAreas() override;
    void drawRect(const QRectF& dirtyRect) override;
    // A press inside the bounds shows the menu as a context menu.
    void mouseDown(const Platform::Event& event) override;
    void mouseEntered(const Platform::Event& event) override;
    void mouseExited(const Platform::Event& event) override;

    // Menu actions.
    Q_INVOKABLE void selectObject(QObject* sender);
    Q_INVOKABLE void setStartPerson(QObject* sender);
    Q_INVOKABLE void toggleBookmark(QObject* sender);
    Q_INVOKABLE void togglePrivate(QObject* sender);

    float percentageXPositionForPaperClip() const override { return 0.8f; }
    QSizeF requiredSize() const override { return QSizeF(76, 100); }

private:
    BaseObjectRef objectToBookmark_;
    float noteRotation_ = 0;
    std::shared_ptr<Platform::TrackingArea> boundsTrackingArea_;
    bool mouseIsInside_ = false;
    int observedChanges_ = 0;
};

// The object's best thumbnail on the left, slightly rotated; hidden while the
// object has no picture. A click scrolls the page to its media section. It
// observes "mediaRelations" and "findBestMediaPictureRepresentation" of the
// container; when that shows or hides it, the page is resized.
class BaseLargeTitleContentSubViewMediaHeaderView : public BaseLargeTitleContentSubViewHeaderView {
    Q_OBJECT
public:
    BaseLargeTitleContentSubViewMediaHeaderView();
    ~BaseLargeTitleContentSubViewMediaHeaderView() override;

    // Keeps the section's objectForMedia, observes it and runs update.
    void initWithBaseLargeTitleContentSubView(BaseLargeTitleContentSubView* subView) override;

    BaseObject* mediaContainer() const { return mediaContainer_.get(); }
    QImage image() const { return image_; }
    float imageRotation() const { return imageRotation_; }
    void setImageRotation(float degrees) { imageRotation_ = degrees; QWidget::update(); }

    // Takes the container's best thumbnail (128 × 128 at most); hidden without
    // one; lays the clip out again.
    void update();
    // The part of the bounds below the page's top edge, inset by 5, fitted to
    // the picture.
    QRectF rectForImage() const;

    void drawRect(const QRectF& dirtyRect) override;
    // Takes the press from the section.
    void mouseDown(const Platform::Event& event) override;
    // Inside the bounds: the page's media section scrolls into view.
    void mouseUp(const Platform::Event& event) override;
    // 0 without a picture, else over the picture's left part.
    float percentageXPositionForPaperClip() const override;

private:
    BaseObjectRef mediaContainer_;
    QImage image_;
    float imageRotation_ = 0;
};

// The paper clip of a header: "EditSheetViewPaperClip" fitted into the
// bounds, at 75 % opacity with a soft shadow.
class BaseLargeTitleContentSubViewHeaderViewPaperClipView : public Platform::View {
    Q_OBJECT
public:
    explicit BaseLargeTitleContentSubViewHeaderViewPaperClipView(const QRectF& frame = QRectF());
    ~BaseLargeTitleContentSubViewHeaderViewPaperClipView() override;

    QImage paperClipImage() const { return paperClipImage_; }
    QSizeF optimalSize() const { return QSizeF(23, 76); }
    void drawRect(const QRectF& dirtyRect) override;
    bool isOpaque() const override { return false; }

private:
    QImage paperClipImage_;
};

// The section that heads a sheet's page: a large centred title (26 points,
// scaled down to fit, never below 10, then wrapped), an optional grey
// subtitle, a media header on the left (objectForMedia) and a bookmark note on
// the right (objectToBookmark). Headers are made once, in buildContentViews;
// which exist does not change for the life of the section. With any header
// (hidden or not) the section reaches 24 points above the page; its height
// is 84 or the tallest visible header. Flipped.
class BaseLargeTitleContentSubView : public BaseEditSheetContentSubView {
    Q_OBJECT
public:
    BaseLargeTitleContentSubView();
    ~BaseLargeTitleContentSubView() override;

    // --- Headers -------------------------------------------------------------
    // Appends to the left or right list and adds it as a subview (the section owns it).
    void addHeaderView(BaseLargeTitleContentSubViewHeaderView* view, bool atLeftSide);
    // Removes it from its list; it stays a subview until the caller removes it.
    void removeHeaderView(BaseLargeTitleContentSubViewHeaderView* view);
    const QList<BaseLargeTitleContentSubViewHeaderView*>& leftSideHeaderViews() const { return leftSideHeaderViews_; }
    const QList<BaseLargeTitleContentSubViewHeaderView*>& rightSideHeaderViews() const { return rightSideHeaderViews_; }
    // The tallest requiredSize among visible headers; 0 without one.
    qint64 maximumHeightOfHeaderViews() const;
    // The band between the visible left and right headers, full height.
    QRectF spaceBetweenLeftAndRightHeaderViews() const;
    // Left headers bottom-aligned from the left edge, right ones top-aligned
    // from the right edge; each is sent layoutSubViews.
    void alignHeaderViews();
    virtual void buildHeaderViews();

    // --- Title -----------------------------------------------------------------
    // Centred on the section, clear of the wider header, 32 high; 12 points
    // higher when there is a subtitle.
    QRectF rectForTitle() const;
    // The 14-point line right under the title.
    QRectF rectForSubTitle() const;
    // The font the title is drawn in within a rect of width: Helvetica 26
    // (the system font when missing), scaled down to fit on one line but
    // never below 10 points.
    static QFont titleFontForTitle(const QString& title, qreal width);

    // --- Hooks -------------------------------------------------------------------
    // Empty: nothing drawn.
    virtual QString title() const { return QString(); }
    virtual QString subTitle() const { return QString(); }
    // Non-null: a bookmark note on the right.
    virtual BaseObjectRef objectToBookmark() const { return nullptr; }
    // Non-null (a media container): a media header on the left.
    virtual BaseObjectRef objectForMedia() const { return nullptr; }

    // --- Section hooks -------------------------------------------------------
    void layoutContentViews() override;
    void buildContentViews() override;
    qint64 requiredHeightForWidth(qint64 width) const override;
    qint64 pageTopOverlapIfFirstContentSubView() const override;
    void drawRect(const QRectF& dirtyRect) override;
    QVariant valueForKey(const QString& key) const override;

private:
    QList<BaseLargeTitleContentSubViewHeaderView*> leftSideHeaderViews_;
    QList<BaseLargeTitleContentSubViewHeaderView*> rightSideHeaderViews_;
};
