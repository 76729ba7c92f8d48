#pragma once

#include <QFont>
#include <QObject>
#include <QPointer>
#include <optional>

class QFontDialog;

namespace Platform {

// The application's one font panel: a non-modal font chooser beside the
// windows. When the user picks a font, the panel sends "changeFont:" along
// the responder chain (ResponderChain.h) with itself as sender; a receiver
//   Q_INVOKABLE void changeFont(QObject* sender)
// asks panelConvertFont for each font it edits.
//
// The change: the panel remembers the font it was set to (setPanelFont) and
// the one the user chose since; each of family, size, boldness and
// slant the user changed is applied by panelConvertFont, the rest of the
// converted font is kept. So a new size applies to every font of a mixed
// selection without making them one family. Before any choice the
// conversion changes nothing.
//
// Sizes are points in the application's sense (pixel sizes, see Fonts.h);
// the chooser shows them as its point sizes.
class FontPanel : public QObject {
    Q_OBJECT
public:
    static FontPanel* sharedFontPanel();
    static bool sharedFontPanelExists();

    // The font shown; isMultiple says it stands for several different fonts.
    void setPanelFont(const QFont& font, bool isMultiple);
    QFont panelFont() const { return base_; }
    bool isMultiple() const { return multiple_; }
    // The last font the user chose since setPanelFont, if any.
    std::optional<QFont> chosenFont() const { return chosen_; }

    QFont panelConvertFont(const QFont& font) const;

    // Shows the panel (created on first use) in front; hides it.
    void orderFront();
    void orderOut();
    bool isVisible() const;
    // The chooser while it exists (null before orderFront).
    QFontDialog* dialog() const;

    // What the chooser does when the user picks a font (tests call it too):
    // remembers the choice and sends "changeFont:". Answers whether some
    // responder took it.
    bool chooseFont(const QFont& font);

    Q_SIGNAL void fontChosen(const QFont& font);

private:
    explicit FontPanel(QObject* parent);
    ~FontPanel() override;

    QFont base_;
    bool multiple_ = false;
    std::optional<QFont> chosen_;
    QPointer<QFontDialog> dialog_;
    bool settingDialog_ = false;
};

} // namespace Platform
