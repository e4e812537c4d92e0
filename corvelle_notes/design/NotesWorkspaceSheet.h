#pragma once

// A sheet of choices with icons that marks the current one: the library's move dialog
// picks a destination folder with it. showNotesWorkspacePicker lists the items in a
// rounded group under the title "ライブラリへ移動" and completes with the tapped item, or
// none when the sheet is closed any other way.

#include "engine/Async.h"
#include "engine/Futures.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace notes {

class NotesStandardSheetHeader;

// The sheet: a 72-high header with the title and a close button ("閉じる") over content
// that scrolls. On a phone it fills the sheet with square corners; elsewhere it is 540
// wide, as tall as a settings sheet, with corners of radius 26.
class NotesWorkspaceSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 540;
    static constexpr double kRadius = 26;
    static constexpr int kBottomGap = 18;

    // Takes the content.
    NotesWorkspaceSheet(const QString& title, QWidget* content, QWidget* parent = nullptr);

    QString title() const { return title_; }
    QWidget* content() const { return content_; }
    NotesStandardSheetHeader* header() const { return header_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool phone() const;

    QString title_;
    QWidget* content_;
    NotesStandardSheetHeader* header_;
    QScrollArea* scroll_;
};

// One row of the picker: the icon, the label, and a check mark when it is the current
// item. A click closes the sheet with the row's item.
class NotesWorkspaceRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;

    NotesWorkspaceRow(QWidget* icon, const QString& label, bool selected, std::function<void()> onTap,
                      QWidget* parent = nullptr);
    QString label() const { return label_; }
    bool selected() const { return selected_; }
    void tap();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* icon_;
    QString label_;
    bool selected_;
    std::function<void()> onTap_;
    bool pressed_ = false;
};

// The picker over variant items: `icon` makes a new icon widget for an item, `label` its
// text. Completes with the index of the tapped item, or none.
QFuture<std::optional<int>> showNotesWorkspacePickerAt(QWidget* context, std::function<QWidget*(int index)> icon,
                                                        std::function<QString(int index)> label, int count,
                                                        std::optional<int> selected);

// The picker over any item type that compares with ==.
template <typename T>
QFuture<std::optional<T>> showNotesWorkspacePicker(QWidget* context, std::function<QWidget*(const T&)> icon,
                                                   std::function<QString(const T&)> label, QList<T> items,
                                                   std::optional<T> selected = std::nullopt) {
    std::optional<int> current;
    if (selected) {
        const qsizetype at = items.indexOf(*selected);
        if (at >= 0)
            current = int(at);
    }
    auto promise = engine::startedPromise<std::optional<T>>();
    engine::whenDone(showNotesWorkspacePickerAt(
                         context, [icon, items](int i) { return icon(items[i]); },
                         [label, items](int i) { return label(items[i]); }, int(items.size()), current),
                     [promise, items](QFuture<std::optional<int>> chosen) {
                         std::optional<T> item;
                         try {
                             const std::optional<int> index = engine::takeResult(chosen);
                             if (index && *index >= 0 && *index < items.size())
                                 item = items[*index];
                         } catch (...) {
                         }
                         engine::finishWith(promise, item);
                     });
    return promise->future();
}

}  // namespace notes
