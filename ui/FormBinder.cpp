/*
 * Connects the core's form members, plain records of caption, value, colours, geometry and
 * visibility, to Qt widgets. Each bind call wraps a widget and a reference to its member in a
 * Binding, found later by the member's address. render pushes every member's state to its widget,
 * skipping what is already there. The onClick, onChange, onScroll, onKeyUp and onMouse hooks go
 * the other way: they copy the operator's change into the member, then call the handler and after
 * it the binder's afterEvent function. A member must be bound before a hook is attached to it, and
 * must outlive the binder, which holds references to it.
 */
#include "ui/FormBinder.h"

#include "ui/ReadableText.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <optional>
#include <stdexcept>

namespace hdv::ui {

namespace {

/// What a binding last put on its widget, for the properties the operator cannot change; those the
/// operator can change (text, value, check) are compared with the widget itself.
struct Applied {
    // Each field is empty until the first render, so the first render always sets every property;
    // after that a value equal to the last one applied is skipped.
    std::optional<bool> visible;
    std::optional<bool> enabled;
    std::optional<Geometry> geometry;
    std::optional<Colour> back;
    std::optional<Colour> fore;
};

void applyVisible(QWidget* w, bool visible, std::optional<bool>& last) {
    if (last == visible)
        return;
    w->setVisible(visible);
    last = visible;
}

void applyEnabled(QWidget* w, bool enabled, std::optional<bool>& last) {
    if (last == enabled)
        return;
    w->setEnabled(enabled);
    last = enabled;
}

void applyGeometry(QWidget* w, const Geometry& g, std::optional<Geometry>& last) {
    if (last == g)
        return;
    w->setGeometry(toPixels(g));
    last = g;
}

/// The form's background and text colours on a widget, system colours as the theme in use has them; a
/// control whose form gives no text colour gets the theme's. Text that would not read on the background (the
/// dark theme's light text on a box the form made white, or the form's black on the dark theme's grey) is
/// drawn black or white instead.
void applyColours(QWidget* w, QPalette::ColorRole backRole, QPalette::ColorRole textRole, Colour back,
                  std::optional<Colour> fore, Applied& applied) {
    // Both colours are compared together, so a change in either sets both again; forgetColours
    // empties them to force this.
    if (applied.back == back && applied.fore == fore)
        return;
    applied.back = back;
    applied.fore = fore;
    const QPalette theme = QApplication::palette(w);
    const QColor background = toQColor(back, theme);
    const QColor text = ReadableOn(background, fore ? toQColor(*fore, theme) : theme.color(textRole));
    QPalette palette = w->palette();
    // Active and Inactive get the same colours, so a control looks the same whether its window has
    // focus or not.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, backRole, background);
        palette.setColor(group, textRole, text);
    }
    // Text keeps the style's greyed look when disabled; a background stays what the form says.
    palette.setColor(QPalette::Disabled, backRole, background);
    w->setPalette(palette);
}

/// Forwards chosen events of a widget to a function; lives as the widget's child.
class EventTap : public QObject {
public:
    // The tap is a child of the widget, so it is deleted with it.
    EventTap(QObject* target, std::function<void(QEvent*)> onEvent)
        : QObject(target), m_onEvent(std::move(onEvent)) {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        m_onEvent(event);
        // Returning false lets the widget handle every event as usual; the tap only watches.
        return false;
    }

private:
    std::function<void(QEvent*)> m_onEvent;
};

// Same bit set as the picture events: Shift with Alt gives 5.
int shiftCode(Qt::KeyboardModifiers modifiers) {
    return ((modifiers & Qt::ShiftModifier) ? 1 : 0) | ((modifiers & Qt::ControlModifier) ? 2 : 0) |
           ((modifiers & Qt::AltModifier) ? 4 : 0);
}

} // namespace

class FormBinder::Binding {
public:
    explicit Binding(QWidget* widget) : m_widget(widget) {}
    virtual ~Binding() = default;
    virtual void render() = 0;
    QWidget* widget() const { return m_widget; }
    // Set by add for a ByLayout binder; from then on place leaves the geometry to the layout.
    void placeByLayout() { m_byLayout = true; }
    /// The next render sets the colours again, taking the system ones from the theme then in use.
    void forgetColours() {
        m_applied.back.reset();
        m_applied.fore.reset();
    }

protected:
    void place(QWidget* w, const Geometry& g) {
        if (!m_byLayout)
            applyGeometry(w, g, m_applied.geometry);
    }

    QWidget* m_widget;
    Applied m_applied;
    bool m_byLayout = false;
};

namespace {

using Binding = FormBinder::Binding;

class LabelBinding final : public Binding {
public:
    LabelBinding(QLabel* w, const Label& m) : Binding(w), m_label(w), m_member(m) {
        // Labels are opaque, word-wrapped and top-aligned, so a message longer than one line stays readable.
        w->setAutoFillBackground(true);
        w->setWordWrap(true);
        w->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    void render() override {
        if (m_label->text() != m_member.caption)
            m_label->setText(m_member.caption);
        applyColours(m_label, QPalette::Window, QPalette::WindowText, m_member.backColour,
                     m_member.foreColour, m_applied);
        place(m_label, m_member.geometry);
        applyVisible(m_label, m_member.visible, m_applied.visible);
    }

private:
    QLabel* m_label;
    const Label& m_member;
};

class TextBoxBinding final : public Binding {
public:
    TextBoxBinding(QLineEdit* w, TextBox& m) : Binding(w), edit(w), member(m) {}
    void render() override {
        // Render's changes are made with the widget's signals blocked, so handlers connected to it
        // see only the operator's own actions.
        const QSignalBlocker blocker(edit);
        // What the operator is typing stays until they finish it; the form's text comes back after.
        const bool typing = !edit->isReadOnly() && edit->hasFocus() && edit->isModified();
        if (edit->text() != member.text && !typing)
            edit->setText(member.text);
        applyColours(edit, QPalette::Base, QPalette::Text, member.backColour, member.foreColour, m_applied);
        place(edit, member.geometry);
        applyEnabled(edit, member.enabled, m_applied.enabled);
        applyVisible(edit, member.visible, m_applied.visible);
    }
    QLineEdit* edit;
    TextBox& member;
};

class ButtonBinding final : public Binding {
public:
    ButtonBinding(QPushButton* w, CommandButton& m) : Binding(w), button(w), member(m) {}
    void render() override {
        if (button->text() != member.caption)
            button->setText(member.caption);
        // Buttons take no text colour from the form, so their text is the theme's button text, or
        // black or white where that would not read on the form's background.
        applyColours(button, QPalette::Button, QPalette::ButtonText, member.backColour, std::nullopt,
                     m_applied);
        place(button, member.geometry);
        applyEnabled(button, member.enabled, m_applied.enabled);
        applyVisible(button, member.visible, m_applied.visible);
    }
    QPushButton* button;
    CommandButton& member;
};

class OptionBinding final : public Binding {
public:
    OptionBinding(QRadioButton* w, OptionButton& m) : Binding(w), radio(w), member(m) {
        // The form decides which option of a group is set; Qt's own exclusivity could not clear the last one.
        w->setAutoExclusive(false);
        w->setAutoFillBackground(true);
    }
    void render() override {
        const QSignalBlocker blocker(radio);
        if (radio->text() != member.caption)
            radio->setText(member.caption);
        if (radio->isChecked() != member.value)
            radio->setChecked(member.value);
        applyColours(radio, QPalette::Window, QPalette::WindowText, member.backColour, member.foreColour,
                     m_applied);
        place(radio, member.geometry);
        applyEnabled(radio, member.enabled, m_applied.enabled);
        applyVisible(radio, member.visible, m_applied.visible);
    }
    QRadioButton* radio;
    OptionButton& member;
};

class CheckBoxBinding final : public Binding {
public:
    CheckBoxBinding(QCheckBox* w, CheckBox& m) : Binding(w), box(w), member(m) {}
    // 0 is unchecked, 1 checked, and any other value, such as 2 or -1, the partial state.
    static Qt::CheckState state(int value) {
        return value == 0 ? Qt::Unchecked : value == 1 ? Qt::Checked : Qt::PartiallyChecked;
    }
    void render() override {
        const QSignalBlocker blocker(box);
        if (box->text() != member.caption)
            box->setText(member.caption);
        const Qt::CheckState wanted = state(member.value);
        if (box->checkState() != wanted) {
            // Tristate is on only while the form asks for the partial state, so an operator click
            // from checked or unchecked moves between those two alone.
            box->setTristate(wanted == Qt::PartiallyChecked);
            box->setCheckState(wanted);
        }
        place(box, member.geometry);
        applyEnabled(box, member.enabled, m_applied.enabled);
        applyVisible(box, member.visible, m_applied.visible);
    }
    QCheckBox* box;
    CheckBox& member;
};

class ScrollBarBinding final : public Binding {
public:
    ScrollBarBinding(QScrollBar* w, ScrollBar& m) : Binding(w), bar(w), member(m) {
        // A thumb drag reports its steps as scrolls and its end as the one change.
        w->setTracking(false);
    }
    void render() override {
        // Here the blocker matters: setRange and setValue emit valueChanged, which onChange would
        // copy back into the member and pass to its handler as an operator change.
        const QSignalBlocker blocker(bar);
        // The range is set before the value, so a new value such as 50 with a new maximum of 99 is
        // not clamped to an old maximum of 10.
        if (bar->minimum() != member.min || bar->maximum() != member.max)
            bar->setRange(member.min, member.max);
        // While the operator holds the thumb the form's value is not forced on it, so the drag is
        // not pulled back.
        if (bar->value() != member.value && !bar->isSliderDown())
            bar->setValue(member.value);
        if (bar->singleStep() != member.smallChange)
            bar->setSingleStep(member.smallChange);
        if (bar->pageStep() != member.largeChange)
            bar->setPageStep(member.largeChange);
        place(bar, member.geometry);
        applyEnabled(bar, member.enabled, m_applied.enabled);
        applyVisible(bar, member.visible, m_applied.visible);
    }
    QScrollBar* bar;
    ScrollBar& member;
};

class FrameBinding final : public Binding {
public:
    FrameBinding(QGroupBox* w, const Frame& m) : Binding(w), m_box(w), m_member(m) {
        // A frame hides what lies behind it, as the error frame over the previews must.
        w->setAutoFillBackground(true);
    }
    void render() override {
        if (m_box->title() != m_member.caption)
            m_box->setTitle(m_member.caption);
        place(m_box, m_member.geometry);
        // A frame that appears comes up over whatever the core has moved into its place meanwhile.
        if (m_member.visible && m_applied.visible != true)
            m_box->raise();
        // The raise above reads m_applied.visible before this updates it, and an empty value
        // counts as not shown, so a frame visible from the first render is raised too.
        applyVisible(m_box, m_member.visible, m_applied.visible);
    }

private:
    QGroupBox* m_box;
    const Frame& m_member;
};

class ShapeBinding final : public Binding {
public:
    ShapeBinding(ShapeView* w, const Shape& m) : Binding(w), m_shape(w), m_member(m) {}
    void render() override {
        // The fill is tracked in m_applied.back, so forgetColours makes a theme change repaint it
        // with the new system colour.
        if (m_applied.back != m_member.fillColour) {
            m_shape->setFillColour(toQColor(m_member.fillColour, QApplication::palette(m_shape)));
            m_applied.back = m_member.fillColour;
        }
        place(m_shape, m_member.geometry);
        applyVisible(m_shape, m_member.visible, m_applied.visible);
    }

private:
    ShapeView* m_shape;
    const Shape& m_member;
};

class PictureBinding final : public Binding {
public:
    PictureBinding(PictureView* w, const PictureBox& m) : Binding(w), view(w), member(m) {}
    void render() override {
        // The image is read again when the path or the member's redrawGeneration changes, so
        // bumping the generation reloads a file rewritten under the same path.
        if (!m_loaded || *m_loaded != std::make_pair(member.imagePath, member.redrawGeneration)) {
            view->loadImage(member.imagePath);
            m_loaded = std::make_pair(member.imagePath, member.redrawGeneration);
        }
        if (m_applied.back != member.backColour) {
            view->setBackColour(toQColor(member.backColour, QApplication::palette(view)));
            m_applied.back = member.backColour;
        }
        place(view, member.geometry);
        applyEnabled(view, member.enabled, m_applied.enabled);
        applyVisible(view, member.visible, m_applied.visible);
    }
    PictureView* view;
    const PictureBox& member;

private:
    std::optional<std::pair<QString, int>> m_loaded;
};

class ProgressBinding final : public Binding {
public:
    ProgressBinding(QProgressBar* w, QLabel* text, const ProgressBar& m)
        : Binding(w), m_bar(w), m_text(text), m_member(m) {
        // The bar draws no percentage; its text is the separate label set below.
        w->setTextVisible(false);
    }
    void render() override {
        if (m_bar->minimum() != m_member.min || m_bar->maximum() != m_member.max)
            m_bar->setRange(m_member.min, m_member.max);
        if (m_bar->value() != m_member.value)
            m_bar->setValue(m_member.value);
        if (m_text->text() != m_member.text)
            m_text->setText(m_member.text);
        applyEnabled(m_bar, m_member.enabled, m_applied.enabled);
        // The bar and its label are shown and hidden together from the one member flag.
        if (m_applied.visible != m_member.visible) {
            m_bar->setVisible(m_member.visible);
            m_text->setVisible(m_member.visible);
            m_applied.visible = m_member.visible;
        }
    }

private:
    QProgressBar* m_bar;
    QLabel* m_text;
    const ProgressBar& m_member;
};

} // namespace

FormBinder::FormBinder(Handler afterEvent, Placement placement)
    : m_afterEvent(std::move(afterEvent)), m_placement(placement) {}

FormBinder::~FormBinder() = default;

// The vector owns each binding and render visits them in bind order; the map keeps a raw pointer
// for lookup. Binding the same member again points lookups at the newer binding, while both keep
// rendering.
void FormBinder::add(const void* member, std::unique_ptr<Binding> binding) {
    if (m_placement == Placement::ByLayout)
        binding->placeByLayout();
    m_byMember[member] = binding.get();
    m_bindings.push_back(std::move(binding));
}

void FormBinder::bind(QLabel* w, const Label& m) {
    add(&m, std::make_unique<LabelBinding>(w, m));
}
void FormBinder::bind(QLineEdit* w, TextBox& m) {
    add(&m, std::make_unique<TextBoxBinding>(w, m));
}
void FormBinder::bind(QPushButton* w, CommandButton& m) {
    add(&m, std::make_unique<ButtonBinding>(w, m));
}
void FormBinder::bind(QRadioButton* w, OptionButton& m) {
    add(&m, std::make_unique<OptionBinding>(w, m));
}
void FormBinder::bind(QCheckBox* w, CheckBox& m) {
    add(&m, std::make_unique<CheckBoxBinding>(w, m));
}
void FormBinder::bind(QScrollBar* w, ScrollBar& m) {
    add(&m, std::make_unique<ScrollBarBinding>(w, m));
}
void FormBinder::bind(QGroupBox* w, const Frame& m) {
    add(&m, std::make_unique<FrameBinding>(w, m));
}
void FormBinder::bind(ShapeView* w, const Shape& m) {
    add(&m, std::make_unique<ShapeBinding>(w, m));
}
void FormBinder::bind(PictureView* w, const PictureBox& m) {
    add(&m, std::make_unique<PictureBinding>(w, m));
}
void FormBinder::bind(QProgressBar* w, QLabel* text, const ProgressBar& m) {
    add(&m, std::make_unique<ProgressBinding>(w, text, m));
}

void FormBinder::render() {
    // Another theme (the View menu's dark one, or back): the system colours the widgets were given, and the
    // text picked to read on them, are taken again from it.
    const qint64 theme = QApplication::palette().cacheKey();
    if (theme != m_theme) {
        m_theme = theme;
        for (const auto& binding : m_bindings)
            binding->forgetColours();
    }
    for (const auto& binding : m_bindings)
        binding->render();
}

QWidget* FormBinder::widget(const void* member) const {
    const auto found = m_byMember.find(member);
    // Null for a member that was never bound.
    return found == m_byMember.end() ? nullptr : found->second->widget();
}

template <class B> B& FormBinder::bindingFor(const void* member) const {
    const auto found = m_byMember.find(member);
    // A member bound to another kind of widget also fails the cast and throws, as an unbound one
    // does.
    B* binding = found == m_byMember.end() ? nullptr : dynamic_cast<B*>(found->second);
    if (!binding)
        throw std::logic_error("FormBinder: an event was connected to a form member that is not bound");
    return *binding;
}

void FormBinder::raise(const Handler& handler) {
    // The handler runs first, so afterEvent sees the form as the handler left it.
    handler();
    if (m_afterEvent)
        m_afterEvent();
}

void FormBinder::onClick(CommandButton& button, Handler handler) {
    auto& b = bindingFor<ButtonBinding>(&button);
    // The button is the connection's context object, so the connection ends when the button is
    // destroyed.
    QObject::connect(b.button, &QPushButton::clicked, b.button, [this, handler] { raise(handler); });
}

void FormBinder::onClick(OptionButton& option, Handler handler) {
    auto& b = bindingFor<OptionBinding>(&option);
    // b refers to a binding owned through a unique_ptr, so it stays at one address while the
    // vector grows.
    QObject::connect(b.radio, &QRadioButton::clicked, b.radio, [this, &b, handler] {
        // Every bound option under the same parent widget, this one included, is cleared, and then
        // this one is set, as in a radio group; the widgets show it at the next render.
        for (const auto& other : m_bindings)
            if (auto* sibling = dynamic_cast<OptionBinding*>(other.get());
                sibling && sibling->radio->parentWidget() == b.radio->parentWidget())
                sibling->member.value = false;
        b.member.value = true;
        raise(handler);
    });
}

void FormBinder::onClick(CheckBox& box, Handler handler) {
    auto& b = bindingFor<CheckBoxBinding>(&box);
    QObject::connect(b.box, &QCheckBox::clicked, b.box, [this, &b, handler](bool checked) {
        // A click never yields the partial state: the member becomes 1 or 0.
        b.member.value = checked ? 1 : 0;
        raise(handler);
    });
}

void FormBinder::onChange(TextBox& box, Handler handler) {
    auto& b = bindingFor<TextBoxBinding>(&box);
    // textEdited fires only for the operator's edits, never for setText, so render does not
    // trigger this.
    QObject::connect(b.edit, &QLineEdit::textEdited, b.edit, [this, &b, handler](const QString& text) {
        b.member.text = text;
        raise(handler);
    });
}

void FormBinder::onClick(TextBox& box, Handler handler) {
    auto& b = bindingFor<TextBoxBinding>(&box);
    // The tap sees the release before the line edit handles it, so the handler runs first.
    new EventTap(b.edit, [this, handler](QEvent* event) {
        if (event->type() == QEvent::MouseButtonRelease)
            raise(handler);
    });
}

void FormBinder::onKeyUp(TextBox& box, std::function<void(int, int)> handler) {
    auto& b = bindingFor<TextBoxBinding>(&box);
    new EventTap(b.edit, [this, &b, handler](QEvent* event) {
        if (event->type() != QEvent::KeyRelease)
            return;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The key's effect on the text is already in the widget; the handler reads it from the form.
        b.member.text = b.edit->text();
        // The lambda captures key by reference and runs at once inside raise, while the event
        // still exists. Ctrl with Shift gives shift code 3.
        raise([&] { handler(key->key(), shiftCode(key->modifiers())); });
    });
}

void FormBinder::onChange(ScrollBar& bar, Handler handler) {
    auto& b = bindingFor<ScrollBarBinding>(&bar);
    // With tracking off, valueChanged comes from arrow keys, track clicks and the end of a thumb
    // drag, not from each drag step.
    QObject::connect(b.bar, &QScrollBar::valueChanged, b.bar, [this, &b, handler](int value) {
        b.member.value = value;
        raise(handler);
    });
}

void FormBinder::onScroll(ScrollBar& bar, Handler handler) {
    auto& b = bindingFor<ScrollBarBinding>(&bar);
    // sliderMoved fires for each step of a thumb drag, and the member follows it even though
    // render leaves the widget's value alone meanwhile.
    QObject::connect(b.bar, &QScrollBar::sliderMoved, b.bar, [this, &b, handler](int value) {
        b.member.value = value;
        raise(handler);
    });
}

void FormBinder::onMouse(const PictureBox& picture, std::function<void(const PictureMouse&)> handler) {
    auto& b = bindingFor<PictureBinding>(&picture);
    // The event is passed on unchanged, with the view as context so the connection ends with it.
    QObject::connect(b.view, &PictureView::mouse, b.view,
                     [this, handler](const PictureMouse& m) { raise([&] { handler(m); }); });
}

} // namespace hdv::ui
