#pragma once

#include "core/form/Controls.h"
#include "ui/ControlWidgets.h"

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QWidget;

namespace hdv::ui {

/// Ties form members to widgets. render() copies the form onto the widgets, touching a widget only where
/// the form differs from what it shows, so running it on every change of the core stays cheap; the widget's
/// signals are blocked meanwhile so that nothing the core sets comes back to it as an operator event.
/// Operator events are connected per control with the on...() calls: the binder first copies what the
/// operator changed (text, value, check) into the form member, then calls the handler, then renders.
///
/// The form members must outlive the binder (they belong to the core's form, which does not move).
class FormBinder {
public:
    using Handler = std::function<void()>;
    using IndexHandler = std::function<void(int)>;

    /// Where the widgets' places come from: the form's twips, or the window's Qt layouts (the form's
    /// geometry is then not applied).
    enum class Placement { FromForm, ByLayout };

    /// afterEvent runs after every operator event's handler; the window passes its render.
    explicit FormBinder(Handler afterEvent = {}, Placement placement = Placement::FromForm);
    ~FormBinder();
    FormBinder(const FormBinder&) = delete;
    FormBinder& operator=(const FormBinder&) = delete;

    void bind(QLabel* widget, const Label& label);
    void bind(QLineEdit* widget, TextBox& box);
    void bind(QPushButton* widget, CommandButton& button);
    /// Option buttons bound under the same parent widget form one group, as option buttons in one container
    /// do: the operator choosing one clears the others' values in the form.
    void bind(QRadioButton* widget, OptionButton& option);
    void bind(QCheckBox* widget, CheckBox& box);
    void bind(QScrollBar* widget, ScrollBar& bar);
    void bind(QGroupBox* widget, const Frame& frame);
    void bind(ShapeView* widget, const Shape& shape);
    void bind(PictureView* widget, const PictureBox& picture);
    /// The bar and the label beside it that shows the progress text; the form gives the bar no place.
    void bind(QProgressBar* widget, QLabel* text, const ProgressBar& bar);

    void render();

    // Operator events, one line per control: onClick(panel.optTAKE, handler) runs handler on each click.
    void onClick(CommandButton& button, Handler handler);
    void onClick(OptionButton& option, Handler handler);
    void onClick(CheckBox& box, Handler handler);
    /// Raised by the operator's typing (not by the core setting the text).
    void onChange(TextBox& box, Handler handler);
    /// A click into the box.
    void onClick(TextBox& box, Handler handler);
    /// A key released in the box, with its Qt key code and the shift code (1 Shift, 2 Ctrl, 4 Alt).
    void onKeyUp(TextBox& box, std::function<void(int key, int shift)> handler);
    /// The value the operator settled on: an arrow or page click, or the end of a thumb drag.
    void onChange(ScrollBar& bar, Handler handler);
    /// Each step of a thumb drag.
    void onScroll(ScrollBar& bar, Handler handler);
    void onMouse(const PictureBox& picture, std::function<void(const PictureMouse&)> handler);

    /// The indexed forms: every bound member of the array raises the handler with its index.
    template <class Control, std::size_t N>
    void onClick(std::array<Control, N>& controls, IndexHandler handler) {
        for (std::size_t i = 0; i < N; ++i)
            if (isBound(&controls[i]))
                onClick(controls[i], [handler, i] { handler(int(i)); });
    }
    template <std::size_t N>
    void onMouse(const std::array<PictureBox, N>& pictures,
                 std::function<void(int, const PictureMouse&)> handler) {
        for (std::size_t i = 0; i < N; ++i)
            if (isBound(&pictures[i]))
                onMouse(pictures[i], [handler, i](const PictureMouse& m) { handler(int(i), m); });
    }

    bool isBound(const void* member) const { return m_byMember.count(member) != 0; }
    /// The widget bound to a form member, or null.
    QWidget* widget(const void* member) const;

    class Binding;

private:
    template <class B> B& bindingFor(const void* member) const;
    void add(const void* member, std::unique_ptr<Binding> binding);
    void raise(const Handler& handler);

    Handler m_afterEvent;
    Placement m_placement;
    std::vector<std::unique_ptr<Binding>> m_bindings;
    std::unordered_map<const void*, Binding*> m_byMember;
    /// The application palette the colours were last set from.
    qint64 m_theme = 0;
};

} // namespace hdv::ui
