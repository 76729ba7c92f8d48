#include "Classes/FunctionPanes/Edit/EditURLMediaSheetPane_URLSubView.h"

#include "Classes/FunctionPanes/Edit/BaseEditMediaSheetPane.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/Workspace.h"
#include "Platform/Media/Web/WebView.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/View.h"

#include <QRegularExpression>

#include <cfloat>

namespace EditURLMediaSheetPane_URLSubViewDetail {

const QString nibBaseName = QStringLiteral("EditURLMediaSheetPane_URLSubView");

bool startsWithAnyOf(const QString& address, std::initializer_list<const char*> prefixes)
{
    for (const char* prefix : prefixes)
        if (address.startsWith(QLatin1String(prefix), Qt::CaseInsensitive)) return true;
    return false;
}

// An address that names its own scheme: "name://…", or one of the schemes
// written without slashes. Such an address is never taken as a host name.
bool namesAScheme(const QString& address)
{
    static const QRegularExpression hierarchical(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return hierarchical.match(address).hasMatch()
           || startsWithAnyOf(address, {"mailto:", "javascript:", "vbscript:", "data:", "file:", "about:", "blob:", "tel:",
                                        "sms:", "news:", "urn:"});
}

// The typed address with "http://" in front when it names no scheme.
QString withScheme(const QString& address)
{
    return namesAScheme(address) ? address : QStringLiteral("http://") + address;
}

} // namespace EditURLMediaSheetPane_URLSubViewDetail

EditURLMediaSheetPane_URLSubView::EditURLMediaSheetPane_URLSubView(QObject* parent)
    : BaseFunctionPaneContainerSubViewController(parent)
{
}

EditURLMediaSheetPane_URLSubView::~EditURLMediaSheetPane_URLSubView()
{
    if (pendingLoad_) Platform::RunLoop::main().cancel(pendingLoad_);
    if (observedMedium_) observedMedium_->removeObserver(this);
}

void EditURLMediaSheetPane_URLSubView::registerNib()
{
    using EditURLMediaSheetPane_URLSubViewDetail::nibBaseName;
    if (Platform::Nib::hasNib(nibBaseName)) return;
    Platform::Nib::registerNib(nibBaseName, [](Platform::NibContext& nib) {
        auto* content = nib.make<Platform::View>(QRectF(0, 0, 400, 400));
        content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        content->setAutoresizesSubviews(true);
        auto* web = new Platform::WebView(content->bounds(), content);
        web->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        web->setJavaScriptEnabled(false);
        web->setPlugInsEnabled(false);
        nib.addTopLevelObject(content);
        nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
        nib.connectOutlet(nib.owner(), QStringLiteral("webView"), web);
    });
}

QVariant EditURLMediaSheetPane_URLSubView::classDefaultValueForKey(const QString& key)
{
    if (key == QLatin1String("minFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(200, 200));
    if (key == QLatin1String("maxFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(FLT_MAX, FLT_MAX));
    return BaseFunctionPaneContainerSubViewController::classDefaultValueForKey(key);
}

Platform::WebView* EditURLMediaSheetPane_URLSubView::webView() const
{
    return webView_.data();
}

void EditURLMediaSheetPane_URLSubView::setWebView(Platform::WebView* view)
{
    webView_ = view;
}

MediaURL* EditURLMediaSheetPane_URLSubView::mediaURL() const
{
    return dynamic_cast<MediaURL*>(BaseEditMediaSheetPane::mediaOf(functionPaneDescription()));
}

void EditURLMediaSheetPane_URLSubView::initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView)
{
    BaseFunctionPaneContainerSubViewController::initWithFunctionPaneContainerView(containerView);
    MediaURL* medium = mediaURL();
    if (!medium) return;
    observedMedium_ = BaseMediaRef(medium);
    medium->addObserver(this, QStringLiteral("url"), Platform::KeyValueObservingOptionNew,
                        [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) { addressChanged(); });
    // The stored address shows as the pane opens; nothing was typed.
    showAddress();
}

// ---------------------------------------------------------------- showing the address

QUrl EditURLMediaSheetPane_URLSubView::webViewURLForAddress(const QString& address)
{
    const QString typed = address.trimmed();
    if (typed.isEmpty()) return QUrl();
    // The tolerant parse escapes blanks and stray characters; what it still
    // cannot read (a blank in the host, a port that is no number) stays invalid.
    const QUrl url(EditURLMediaSheetPane_URLSubViewDetail::withScheme(typed), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return QUrl();
    return url;
}

QUrl EditURLMediaSheetPane_URLSubView::desktopURLForAddress(const QString& address)
{
    const QString typed = address.trimmed();
    if (typed.isEmpty()) return QUrl();
    const QUrl url(EditURLMediaSheetPane_URLSubViewDetail::withScheme(typed), QUrl::TolerantMode);
    // A web address is for the browser or the mail program, never for
    // whatever else the desktop would start for a file or another scheme.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto")))
        return QUrl();
    return url;
}

void EditURLMediaSheetPane_URLSubView::addressChanged()
{
    // Every keystroke starts the pause again; only the address typing rests on is loaded.
    Platform::RunLoop& loop = Platform::RunLoop::main();
    if (pendingLoad_) loop.cancel(pendingLoad_);
    pendingLoad_ = loop.performAfterDelay(this, TypingPause, [this] {
        pendingLoad_ = 0;
        showAddress();
    });
}

void EditURLMediaSheetPane_URLSubView::showAddressNow()
{
    if (pendingLoad_) Platform::RunLoop::main().cancel(pendingLoad_);
    pendingLoad_ = 0;
    showAddress();
}

void EditURLMediaSheetPane_URLSubView::showAddress()
{
    MediaURL* medium = mediaURL();
    if (!webView_ || !medium) return;
    const QUrl url = webViewURLForAddress(medium->url());
    if (url.isEmpty()) {
        // Nothing to load, or nothing that may be loaded: the blank page, not
        // the page of an address the field no longer holds.
        if (!webView_->requestedUrl().isEmpty()) webView_->loadEmptyRequest();
        return;
    }
    if (url == webView_->requestedUrl() && webView_->isLoading()) return;
    webView_->loadRequest(url);
}

// ---------------------------------------------------------------- open

void EditURLMediaSheetPane_URLSubView::openInSafari(QObject*)
{
    MediaURL* medium = mediaURL();
    const QString address = medium ? medium->url().trimmed() : QString();
    if (address.isEmpty()) return;
    const QUrl url = desktopURLForAddress(address);
    if (url.isEmpty()) {
        Platform::log(QStringLiteral("Not opening \"%1\": only web and mail addresses are opened.").arg(address));
        return;
    }
    // The desktop opens web and mail addresses only, and logs what it refuses.
    if (!Platform::Workspace::sharedWorkspace().openURL(url))
        Platform::log(QStringLiteral("The address could not be opened: ") + url.toString());
}

#include "moc_EditURLMediaSheetPane_URLSubView.cpp"
