#pragma once

// The small views of the library's home screen: drawn glyphs the icon sets lack, the
// destination row, the pill and icon buttons of the header, toolbar and selection bar,
// the card/list switch, the search field's frame, the empty state and the spinners.

#include <QPointer>
#include <QRgb>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QTimer;

namespace notes {

// A line glyph drawn by the screen itself: "search", "clock", "sort-az", "menu",
// "delete-forever", "chevron-down", "chevron-left", "close", "check".
class LibraryGlyph : public QWidget {
    Q_OBJECT
public:
    explicit LibraryGlyph(const QString& name, std::optional<QRgb> color = std::nullopt, double size = 20,
                          QWidget* parent = nullptr);
    QString name() const { return name_; }
    void setColor(std::optional<QRgb> color);
    QSize sizeHint() const override;

    static void paintGlyph(QPainter& painter, const QString& name, const QRectF& box, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    std::optional<QRgb> color_;
    double size_;
};

// A pressable view: a rounded box (or none) holding an optional icon and an optional
// text. Without an action it is disabled and drawn faded. Its text, or its tooltip when
// it has none, names it for assistive technology.
class LibraryPillButton : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString text;
        QString tooltip;
        QString key;
        std::function<void()> onPressed;  // none: disabled
        // Filled with this colour and drawn with white content (the active state).
        std::optional<QRgb> fill;
        // A soft box behind the content.
        bool boxed = true;
        // The content colour; none: the screen's foreground.
        std::optional<QRgb> color;
        bool destructive = false;
        double height = 36;
        double fontSize = 14;
        // The icon after the text instead of before it.
        bool iconAfter = false;
    };

    // Takes ownership of `icon` (may be null).
    LibraryPillButton(QWidget* icon, Options options, QWidget* parent = nullptr);

    const Options& options() const { return options_; }
    QWidget* icon() const { return icon_; }
    void press();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QColor contentColor() const;
    QPointer<QWidget> icon_;
    Options options_;
    bool pressed_ = false;
};

// A destination row: a coloured square with a white icon, the label on one line and a
// check mark while it is the current destination.
class LibraryNavRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;
    static constexpr int kSymbol = 30;

    LibraryNavRow(const QString& label, const QString& icon, bool filledIcon, QRgb symbolColor, bool current,
                  QRgb checkColor, std::function<void()> onTap, QWidget* parent = nullptr);

    QString label() const { return label_; }
    bool current() const { return current_; }
    QRgb symbolColor() const { return symbol_; }
    QString iconName() const { return icon_; }
    void tap();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString label_;
    QString icon_;
    bool filledIcon_;
    QRgb symbol_;
    bool current_;
    QRgb check_;
    std::function<void()> onTap_;
};

// The card/list switch: two icon buttons in one capsule; the active one is filled with
// the primary colour and carries a white icon.
class LibraryLayoutSwitch : public QWidget {
    Q_OBJECT
public:
    LibraryLayoutSwitch(bool listLayout, std::function<void(bool listLayout)> onChanged, QWidget* parent = nullptr);
    LibraryPillButton* cards() const { return cards_; }
    LibraryPillButton* list() const { return list_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LibraryPillButton* cards_;
    LibraryPillButton* list_;
};

// The search field: a rounded box with a search glyph, the state's line edit and, while
// it holds text, a clear button "検索をクリア".
class LibrarySearchFrame : public QWidget {
    Q_OBJECT
public:
    LibrarySearchFrame(QLineEdit* field, std::function<void()> onClear, QWidget* parent = nullptr);
    // Follows the field's text: the clear button shows while it is not empty.
    void refresh();
    LibraryPillButton* clearButton() const { return clear_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QLineEdit> field_;
    LibraryGlyph* glyph_;
    LibraryPillButton* clear_;
};

// A spinner (round) or a thin indeterminate bar.
class LibraryProgress : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Spinner, Bar };
    explicit LibraryProgress(Kind kind, QWidget* parent = nullptr);
    Kind kind() const { return kind_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
    QTimer* timer_;
    int phase_ = 0;
};

// The centred empty state: a 56 icon (key "library-empty-icon"), the text, and an
// optional button below.
class LibraryEmptyState : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `icon` and `button` (either may be null).
    LibraryEmptyState(QWidget* icon, const QString& text, QWidget* button, QWidget* parent = nullptr);
    QString text() const { return text_; }
    QWidget* icon() const { return icon_; }
    QWidget* button() const { return button_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString text_;
    QWidget* icon_;
    QWidget* button_;
};

}  // namespace notes
