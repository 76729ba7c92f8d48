#pragma once

#include "Platform/UI/View.h"

#include <QUrl>

class QWebEngineView;

namespace Platform {

// Shows web pages, and loads only what it is asked to: nothing at start, no
// page of its own, a new address only through loadRequest. JavaScript and
// plug-ins are off unless switched on for this view; pages cannot open
// windows and local pages cannot reach remote addresses. The views share one
// profile that keeps cookies, cache and history in memory only: nothing is
// written to disk, and nothing outlives the process.
//
// Loading is asynchronous: loadStarted, then loadFinished with success. A
// failed load (no such host, a refused connection, a missing file) is the
// page's own business, as in a browser; the view shows the engine's error page
// and reports failure.
class WebView : public View {
    Q_OBJECT
public:
    explicit WebView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~WebView() override;

    // Loads url in the main frame. An invalid or empty URL loads the empty
    // page instead (as loadEmptyRequest). Only http, https, file, data and
    // about addresses are loaded; any other scheme (mailto:, javascript:, ...)
    // shows the empty page too and never hands the address to another
    // application.
    void loadRequest(const QUrl& url);
    // Shows an empty page.
    void loadEmptyRequest();
    void stopLoading();
    void reload();

    // The address asked for last (empty after loadEmptyRequest).
    QUrl requestedUrl() const { return requested_; }
    // The address shown (it may differ after redirects).
    QUrl url() const;
    QString title() const;
    bool isLoading() const { return loading_; }

    bool isJavaScriptEnabled() const;
    void setJavaScriptEnabled(bool on);
    bool arePlugInsEnabled() const;
    void setPlugInsEnabled(bool on);

    // The underlying engine view, for what this class does not wrap.
    QWebEngineView* engineView() const { return view_; }

signals:
    void loadStarted();
    void loadFinished(bool ok);
    void titleChanged(const QString& title);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWebEngineView* view_ = nullptr;       // child
    QUrl requested_;
    bool loading_ = false;
};

} // namespace Platform
