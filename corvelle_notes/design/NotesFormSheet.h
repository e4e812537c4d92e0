#pragma once

// The form sheet: the one modal container of every form, settings page, chooser and
// progress panel. On a wide window it is a dialog route that slides up into the middle;
// in phone layout (notesPhone) it is a bottom sheet below a small top gap.
//
//   showNotesFormSheet(this, [] { return new NotesSheetDialog(...); })
//
// The future ends with the value the content pops its sheet with (notesPopSheet), or with
// an invalid QVariant when the sheet is dismissed.

#include "design/NotesFormSheetScope.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/routes/SeriesNavigator.h"

#include <QFuture>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

namespace series {
class AnimatedValueBase;
class SeriesRoute;
}  // namespace series

namespace notes {

using series::notesPhone;

// Builds the content of a sheet. Called once, when the route is pushed.
using NotesSheetBuilder = std::function<QWidget*()>;

struct NotesFormSheetOptions {
    // Barrier taps, Escape and header drags close the sheet.
    bool dismissible = true;
    // A bottom sheet (at most 960 wide) on wide windows too.
    bool bottomOnWide = false;
};

// The form-sheet route for the context's layout, not pushed (a caller that removes the
// route itself keeps it).
series::SeriesRoute* notesFormSheetRoute(QWidget* context, NotesSheetBuilder builder, bool dismissible,
                                         bool bottomOnWide = false);

// Pushes notesFormSheetRoute on the root navigator.
QFuture<QVariant> showNotesFormSheet(QWidget* context, NotesSheetBuilder builder, NotesFormSheetOptions options = {});

// The typed form: nothing when the sheet was dismissed or its value is not a T.
template <typename T>
QFuture<std::optional<T>> showNotesFormSheetFor(QWidget* context, NotesSheetBuilder builder,
                                                NotesFormSheetOptions options = {}) {
    series::SeriesNavigator* navigator = series::SeriesNavigator::root(context);
    return navigator->pushFor<T>(notesFormSheetRoute(context, std::move(builder), options.dismissible,
                                                     options.bottomOnWide));
}

// The login and account-completion sheet: a bottom sheet on every window, which the user
// may dismiss only when it is shown as a preview.
QFuture<QVariant> showNotesAuthenticationSheet(QWidget* context, NotesSheetBuilder builder, bool preview = false);

// Closes the sheet (or any route) that holds `content` with `result`.
bool notesPopSheet(const QWidget* content, const QVariant& result = {});

// The height of a settings card on wide windows: window height minus the keyboard inset
// minus 96, clamped to 160 .. 660.
double notesSettingsSheetHeight(const QWidget* context);
double notesSettingsSheetHeightFor(double windowHeight, double keyboardInset);

// How far vertically centred content in a phone sheet moves its centre to make up for a
// bottom safe area already taken away between the sheet and the context; 0 elsewhere.
double notesSheetCenterCompensation(const QWidget* context);

// Makes `child` keep the header scroll fraction of `context` when the child is placed in
// another part of the widget tree; returns the child.
QWidget* captureNotesHeaderScroll(const QWidget* context, QWidget* child);

// The phone sheet's geometry.
inline constexpr int kNotesSheetTopGap = 12;      // below the root's top padding
inline constexpr int kNotesSheetCornerRadius = 32;
inline constexpr int kNotesSheetMaxWideWidth = 960;
inline constexpr int kNotesSheetTransitionMs = 320;

// Holds its child inside the media padding of the `applied` edges and gives the child media
// without the padding of the `removed` edges (the applied ones are always removed). With
// no applied edge it only takes padding away from the media (a sheet that sits below the
// status bar removes the top padding).
class NotesSafeArea : public QWidget {
    Q_OBJECT
public:
    explicit NotesSafeArea(QWidget* child, Qt::Edges applied = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge,
                           Qt::Edges removed = {}, QWidget* parent = nullptr);
    QWidget* child() const { return child_; }
    // The media this widget gives its subtree (the media around it, edited).
    series::SeriesMedia media() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The media around the widget changed (the subtree's media has followed).
    void mediaChanged();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void refresh();
    void place();

    QPointer<QWidget> child_;
    Qt::Edges applied_;
    Qt::Edges removed_;
    QPointer<QObject> upstream_;
    QMarginsF insets_;
};

// Holds its child in a box unbounded in phone layout, and 540 wide by
// notesSettingsSheetHeight high on wide windows.
class NotesSettingsCardSize : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideWidth = 540;

    explicit NotesSettingsCardSize(QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return child_; }
    QSize sizeHint() const override;
    // The size the child gets: the whole box in phone layout, else 540 × the settings
    // sheet height (bounded by the box).
    QSize childSize() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    QPointer<QWidget> child_;
};

// Draws its child moved sideways by shift × the child's width, clipped to its own bounds
// (the child moves as a whole; nothing is laid out again).
class NotesSheetPageMotion : public QWidget {
    Q_OBJECT
public:
    explicit NotesSheetPageMotion(QWidget* child, qreal shift = 0, QWidget* parent = nullptr);
    QWidget* child() const { return child_; }
    qreal shift() const { return shift_; }
    void setShift(qreal shift);
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    QPointer<QWidget> child_;
    qreal shift_ = 0;
};

}  // namespace notes
