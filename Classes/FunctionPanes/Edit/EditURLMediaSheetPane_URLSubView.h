#pragma once

#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "OrvantaCore/Model/Media.h"

#include <QPointer>
#include <QString>
#include <QUrl>

namespace Platform {
class WebView;
}

// The web view of a web-address medium's pane. It follows the medium's
// address as the user types it, but loads only once typing rests for half a
// second (or at once when the address field ends with Return), so a word in
// the middle of being typed never goes out as a request.
//
// Only a well-formed http or https address is loaded; an address without a
// scheme is taken as http. Anything else (a mail address, another scheme, an
// address that is no URL) and an emptied field show the blank page. Blanks
// are escaped. JavaScript and plug-ins stay off: the page is a stranger's.
//
// The open command hands the address, escaped, to the desktop's default
// application for it (browser or mail); nothing happens without an address,
// and other schemes (files among them) are not handed on.
//
// Main thread only.
class EditURLMediaSheetPane_URLSubView : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    // How long typing must rest before the address is loaded, in seconds.
    static constexpr double TypingPause = 0.5;

    explicit EditURLMediaSheetPane_URLSubView(QObject* parent = nullptr);
    ~EditURLMediaSheetPane_URLSubView() override;

    static void registerNib();

    // --- class operations
    // "minFrameSize" {200, 200}, "maxFrameSize" the largest float both ways;
    // other keys from the base.
    static QVariant classDefaultValueForKey(const QString& key);

    // --- BaseFunctionPaneContainerSubViewController
    // Loads the nib, then shows the stored address at once and follows the medium.
    void initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView) override;
    QString nibName() const override { return QStringLiteral("EditURLMediaSheetPane_URLSubView.nib"); }
    bool showHeaderTab() const override { return false; }

    // The nib's outlet.
    Platform::WebView* webView() const;
    Q_INVOKABLE void setWebView(Platform::WebView* view);
    // The medium of the pane's description.
    MediaURL* mediaURL() const;

    // Shows the medium's address now (Return in the address field), dropping
    // a load still waiting for the pause.
    void showAddressNow();
    // Whether a load waits for typing to rest.
    bool isLoadPending() const { return pendingLoad_ != 0; }

    // --- commands (the sender is the clicked button, when there is one)
    // The address with the desktop's default application.
    Q_INVOKABLE void openInSafari(QObject* sender = nullptr);

    // What the web view loads for a typed address: a valid http or https URL,
    // or an empty URL (the blank page) for anything else.
    static QUrl webViewURLForAddress(const QString& address);
    // What the desktop is handed for a typed address: an http, https or
    // mailto URL, escaped; empty for an empty address or any other scheme.
    static QUrl desktopURLForAddress(const QString& address);

private:
    void addressChanged();
    void showAddress();

    QPointer<Platform::WebView> webView_;
    BaseMediaRef observedMedium_;
    quint64 pendingLoad_ = 0;
};
