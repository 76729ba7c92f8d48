#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <optional>

namespace Platform {
class ManagedObjectContext;
}

// The values already stored in the tree for an attribute, offered while the
// user types.
class AutoCompletition {
public:
    // At most this many completions are offered: a list the user can scan,
    // and a fetch that stays instant on large trees.
    static constexpr qint64 MaximumCompletions = 20;

    // The distinct values of the attribute `key` of the objects of entity
    // `name` that begin with `beginning`, ignoring case and diacritics,
    // leaving out the strings in `omitting` (compared exactly): shortest
    // first, then alphabetically (ignoring case and diacritics, then exactly),
    // at most MaximumCompletions. The key must be a text attribute of the
    // entity; otherwise, and when the fetch fails, the result is empty and the
    // problem is logged. The typed text is only ever a bound value.
    static QStringList autoCompletitionStringsForObjectName(const QString& name, const QString& key,
                                                            Platform::ManagedObjectContext* context,
                                                            const QString& beginning, const QStringList& omitting = {});
};

// A combo box that lists, while the user types, the stored values beginning
// with the typed text and completes inline to the shortest of them (while
// "AutoCompletitionEnabled" is on).
class AutoCompletitionComboBox : public QComboBox {
    Q_OBJECT
public:
    enum class ControlSize { Regular, Small, Mini };

    explicit AutoCompletitionComboBox(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~AutoCompletitionComboBox() override;

    // The one-time set-up; later calls do nothing.
    void awakeFromNib();
    bool awakeFromNibCalled() const { return awakeFromNibCalled_; }

    // Keeps name and key, and the context without owning it; fetches nothing yet.
    void setName(const QString& name, const QString& key, Platform::ManagedObjectContext* context);
    QString name() const { return name_; }
    QString key() const { return key_; }
    Platform::ManagedObjectContext* context() const { return context_; }

    // The completions for the current text; empty until first computed.
    QStringList currentAutoCompletitions() const { return currentAutoCompletitions_.value_or(QStringList()); }
    bool hasAutoCompletitions() const { return currentAutoCompletitions_.has_value(); }
    // Whether typing completes inline (follows the user default).
    bool completes() const { return completes_; }
    void setCompletes(bool on) { completes_ = on; }

    ControlSize controlSize() const { return controlSize_; }
    void setControlSize(ControlSize size) { controlSize_ = size; }
    QRectF bounds() const { return QRectF(0, 0, width(), height()); }
    // The focus-ring shape (flipped control space), and filling it into the current context.
    virtual QRectF focusRingMaskBounds() const;
    virtual void drawFocusRingMask();

    QString stringValue() const { return currentText(); }
    void setStringValue(const QString& value);

    // --- the data source and delegate
    void observeValueForKeyPath(const QString& keyPath);
    Q_INVOKABLE void comboBoxWillPopUp(QObject* notification = nullptr);
    Q_INVOKABLE void comboBoxWillDismiss(QObject* notification = nullptr);
    Q_INVOKABLE void controlTextDidChange(QObject* notification = nullptr);
    QVariant comboBox(QComboBox* comboBox, qint64 index) const;
    QString comboBox(QComboBox* comboBox, const QString& typedString) const;
    qint64 numberOfItemsInComboBox(QComboBox* comboBox) const;
    // Rebuilds the list from the data source, keeping the text and selection.
    void reloadData();

    void showPopup() override;
    void hidePopup() override;

protected:
    // Listens to the user's edits in the (current) field editor.
    void connectFieldEditor();

private:
    void userEdited(const QString& text);

    std::optional<QStringList> currentAutoCompletitions_;
    QString key_;
    QString name_;
    QPointer<Platform::ManagedObjectContext> context_;
    bool awakeFromNibCalled_ = false;
    bool completes_ = true;
    ControlSize controlSize_ = ControlSize::Regular;
    quint64 defaultsObservation_ = 0;
    QString lastEdited_;
};

// The flat variant of the forms.
class LightBorderedAutoCompletitionComboBoxCell {
public:
    static QRectF editWithFrame(const QRectF& frame) { return frame.adjusted(3, 3, -3, -3); }
    static QRectF selectWithFrame(const QRectF& frame) { return editWithFrame(frame); }
    // The string as the text cell draws it, then the drop-down triangle.
    static void drawWithFrame(const QRectF& bounds, const QString& string, const QFont& font, bool drawString);
};

class LightBorderedAutoCompletitionComboBox : public AutoCompletitionComboBox {
    Q_OBJECT
public:
    explicit LightBorderedAutoCompletitionComboBox(const QRectF& frame = QRectF(), QWidget* parent = nullptr);

    void drawRect(const QRectF& dirtyRect);
    QRectF focusRingMaskBounds() const override { return bounds(); }
    void drawFocusRingMask() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void placeFieldEditor();
};
