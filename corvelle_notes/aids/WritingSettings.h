#pragma once

// The writing section of the settings: the writing hand (with the page's own pen-only
// switch), the pen-button targets, the pressure curve with its live preview, and the
// snapping and formula switches. Every control writes straight into the preferences store
// and then runs the change action, which saves.

#include "model/PenKind.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <boost/json/object.hpp>

#include <functional>
#include <optional>
#include <vector>

namespace notes {

class NotesAppearance;
class NotesHapticSlider;
class SettingsRow;
class SettingsSwitchRow;

// One choice row: the label, the text of the current value as subtitle and an expand mark;
// a tap lists every option in a glass panel anchored to the row. Keyed
// "writing-shortcut-" followed by its id.
class WritingChoiceRow : public QWidget {
    Q_OBJECT
public:
    using Options = QList<QPair<QString, QString>>;  // value, text; in order

    WritingChoiceRow(const QString& id, const QString& label, const QString& value, Options options,
                     std::function<void(const QString&)> onChosen, QWidget* parent = nullptr);

    QString value() const { return value_; }
    // The text of the current value (the first option's when the value is not an option).
    QString valueText() const;
    const Options& choices() const { return options_; }
    SettingsRow* row() const { return row_; }
    // Chooses a value as the panel would.
    void choose(const QString& value);
    // Opens the panel.
    void open();

private:
    QString value_;
    Options options_;
    std::function<void(const QString&)> onChosen_;
    SettingsRow* row_ = nullptr;
};

// The curve of the pressure exponent: the straight guide and the curve t^e over it.
class PressurePreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 62;
    explicit PressurePreview(double exponent, QWidget* parent = nullptr);
    double exponent() const { return exponent_; }
    void setExponent(double exponent);
    // The curve's points for a size (101 of them).
    static QList<QPointF> curvePoints(double exponent, QSizeF size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double exponent_;
};

// The preview, the slider (0.35 .. 2.5, keyed "pressure-curve-slider") and the row with
// "標準". Moving the slider writes `pressureCurve` at once; the change action runs once
// when the hand lets go (or "標準" is pressed). Closed while a move is not committed, it
// saves the preferences without telling listeners.
class PressureCurveControl : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinimum = 0.35;
    static constexpr double kMaximum = 2.5;

    PressureCurveControl(NotesAppearance* store, std::function<void()> onChanged, QWidget* parent = nullptr);
    ~PressureCurveControl() override;

    double value() const { return value_; }
    bool dirty() const { return dirty_; }
    NotesHapticSlider* slider() const { return slider_; }
    PressurePreview* preview() const { return preview_; }
    QWidget* standardButton() const { return standard_; }

    // The hand moves the slider to a value; the hand lets go.
    void move(double value);
    void release();
    // What "標準" does.
    void resetToStandard();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NotesAppearance* store_;
    std::function<void()> onChanged_;
    double value_;
    bool dirty_ = false;
    PressurePreview* preview_ = nullptr;
    NotesHapticSlider* slider_ = nullptr;
    QWidget* standard_ = nullptr;
};

// A saved pen as the pen-button choice lists it: id, kind and width.
struct WritingPenChoice {
    QString id;
    PenKind kind = PenKind::ballpoint;
    double width = 3;
};

class WritingSettings : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kPreviousPen = "@previous";

    // `penOnly` is the page's switch row (placed second in the first group; may be null).
    WritingSettings(std::function<void()> onChanged, QWidget* penOnly, NotesAppearance* store = nullptr,
                    QWidget* parent = nullptr);

    // The saved pens that read as pens, in their stored order.
    static QList<WritingPenChoice> readPens(const std::vector<boost::json::object>& pens);
    // The pen choice's options: "直前に使ったペン", then every pen as "万年筆・3.0".
    static WritingChoiceRow::Options penOptions(const std::vector<boost::json::object>& pens);
    // The hand row's subtitle: "未設定", "左利き" or "右利き".
    static QString handText(const std::optional<QString>& handedness);

    SettingsRow* handRow() const { return handRow_; }
    WritingChoiceRow* penRow() const { return penRow_; }
    WritingChoiceRow* eraserRow() const { return eraserRow_; }
    PressureCurveControl* pressure() const { return pressure_; }
    SettingsSwitchRow* switchRow(const QString& field) const;

    // Shows the stored values again (after the hand setup closed, say).
    void refresh();

private:
    NotesAppearance& store() const;
    void changed();

    NotesAppearance* store_;
    std::function<void()> onChanged_;
    SettingsRow* handRow_ = nullptr;
    WritingChoiceRow* penRow_ = nullptr;
    WritingChoiceRow* eraserRow_ = nullptr;
    PressureCurveControl* pressure_ = nullptr;
    QList<SettingsSwitchRow*> switches_;
};

}  // namespace notes
