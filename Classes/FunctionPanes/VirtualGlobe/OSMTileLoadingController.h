#pragma once

class OSMOpenGLView;

// Loads the globe's map tiles for the view and keeps them in a cache. Until
// tile loading comes, it loads nothing and its cache stays empty.
class OSMTileLoadingController {
public:
    explicit OSMTileLoadingController(OSMOpenGLView* view);
    OSMTileLoadingController(const OSMTileLoadingController&) = delete;
    OSMTileLoadingController& operator=(const OSMTileLoadingController&) = delete;

    OSMOpenGLView* openGLView() const { return view_; }
    // The view going away: the controller must no longer reach it.
    void setOpenGLView(OSMOpenGLView* view) { view_ = view; }

    int cachedTileCount() const { return 0; }
    // Before the pane closes: the cache is emptied.
    void prepareForClose();
    bool isPreparedForClose() const { return preparedForClose_; }

private:
    OSMOpenGLView* view_;
    bool preparedForClose_ = false;
};
