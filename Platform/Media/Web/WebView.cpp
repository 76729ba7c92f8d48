/*
 * Wraps a QWebEngineView so that it fills the widget and loads only addresses with an accepted
 * scheme. The constructor builds a page on a profile shared by the views, with restrictive
 * settings that each page inherits until a setter overrides them. loadRequest filters the address
 * and remembers it; the engine then loads on its own, and its signals update the loading flag and
 * are passed on as the view's own.
 */
#include "Platform/Media/Web/WebView.h"

#include <QCoreApplication>
#include <QPointer>
#include <QResizeEvent>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace Platform {

namespace WebViewDetail {

// A URL without a scheme, such as a bare "index.html", is refused too, as the empty string is not
// in the list.
bool isLoadableScheme(const QUrl& url)
{
    static const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                                        QStringLiteral("data"), QStringLiteral("about")};
    return schemes.contains(url.scheme().toLower());
}

QWebEngineProfile* sharedProfile()
{
    // One profile for every view, without a storage name: cookies, cache and
    // history stay in memory and go with the process. It lives as long as the
    // application (pages must go before their profile).
    static QPointer<QWebEngineProfile> profile;
    // QPointer turns null when the application object deletes the profile, so a later call makes a
    // new one instead of using a dangling pointer.
    if (!profile) {
        profile = new QWebEngineProfile(QCoreApplication::instance());
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        QWebEngineSettings* settings = profile->settings();
        // Settings of a profile are the defaults of its pages; the setters of WebView change a
        // single page.
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
        settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    }
    return profile;
}

} // namespace WebViewDetail

WebView::WebView(const QRectF& frame, QWidget* parent)
    : View(frame, parent)
{
    view_ = new QWebEngineView(this);
    // The page is made on the shared profile; the engine view owns it.
    auto* page = new QWebEnginePage(WebViewDetail::sharedProfile(), view_);
    view_->setPage(page);
    view_->setGeometry(QWidget::rect());
    view_->show();

    connect(view_, &QWebEngineView::loadStarted, this, [this] {
        // The flag changes before the signal goes out, so a slot that asks isLoading() gets the
        // new state.
        loading_ = true;
        emit loadStarted();
    });
    connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
        loading_ = false;
        emit loadFinished(ok);
    });
    connect(view_, &QWebEngineView::titleChanged, this, &WebView::titleChanged);
}

WebView::~WebView() = default;

void WebView::loadRequest(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty() || !WebViewDetail::isLoadableScheme(url)) {
        loadEmptyRequest();
        return;
    }
    requested_ = url;
    view_->load(url);
}

void WebView::loadEmptyRequest()
{
    requested_ = QUrl();
    view_->setUrl(QUrl(QStringLiteral("about:blank")));
}

void WebView::stopLoading()
{
    view_->stop();
}

void WebView::reload()
{
    view_->reload();
}

QUrl WebView::url() const
{
    return view_->url();
}

QString WebView::title() const
{
    return view_->title();
}

bool WebView::isJavaScriptEnabled() const
{
    // Gives the page's own value if one was set, otherwise the profile's.
    return view_->page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled);
}

void WebView::setJavaScriptEnabled(bool on)
{
    // Set on the page, not the profile, or the switch would reach the other views as well.
    view_->page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, on);
}

bool WebView::arePlugInsEnabled() const
{
    return view_->page()->settings()->testAttribute(QWebEngineSettings::PluginsEnabled);
}

void WebView::setPlugInsEnabled(bool on)
{
    view_->page()->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, on);
}

void WebView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    // view_ is null until the constructor has made the engine view.
    if (view_) view_->setGeometry(QWidget::rect());
}

} // namespace Platform

#include "moc_WebView.cpp"
