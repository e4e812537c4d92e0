#pragma once

// The study coach's choice of how to learn: the caption "どう学びたい？" over a box that
// shows the current mode and opens the glass choice menu of the six modes, as wide as the
// box and anchored to it.

#include <QFuture>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace notes {

struct CoachQuestionMode {
    QString key;
    QString label;
    QString icon;  // the glyph of the menu row
};

class CoachQuestionModePicker : public QWidget {
    Q_OBJECT
public:
    inline static const QString kCaption = QStringLiteral("どう学びたい？");
    inline static const QString kTooltip = QStringLiteral("質問内容を選択");

    // The six modes in menu order.
    static const QList<CoachQuestionMode>& modes();
    // The picker's label of a key, that of "answer" for an unknown key.
    static QString labelOf(const QString& key);

    // Without onChanged the picker is disabled.
    CoachQuestionModePicker(QString mode, std::function<void(const QString&)> onChanged, QWidget* parent = nullptr);

    const QString& mode() const { return mode_; }
    void setMode(const QString& mode);
    void setOnChanged(std::function<void(const QString&)> onChanged);
    bool isOpen() const { return open_; }
    // The box that shows the mode and opens the menu.
    QWidget* box() const { return box_; }
    // What a tap on the box does: nothing while open, disabled or not laid out; ends when
    // the menu closed (after onChanged, when a mode was chosen).
    QFuture<void> choose();

private:
    QString mode_;
    std::function<void(const QString&)> onChanged_;
    bool open_ = false;
    QWidget* box_;
};

}  // namespace notes
