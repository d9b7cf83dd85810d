#pragma once

#include <QObject>
#include <QString>

namespace hdv {

/// The device model the program drives: its model code, which of the two control sets is in force, the
/// name the status bar shows and whether the device reports an HD video mode. Model selection and the
/// start-up step (from the stored choice) write the code and the control set, the panel's mirror of the
/// device writes the video mode; every other module only reads. Each change is announced.
class DeviceModel : public QObject {
    Q_OBJECT
public:
    /// The HD model's code; it has 4 slots.
    static constexpr int kHdModel = 5;
    /// The designation of the HD model once the device has identified itself.
    static constexpr char kHdDesignation[] = "DIRU001D";

    explicit DeviceModel(QObject* parent = nullptr) : QObject(parent) {}

    /// The model code: 1, 3, 4, 5, 7, 15 or 31 (the program starts on 5 until the stored choice is read).
    int modelNumber() const { return m_modelNumber; }
    /// Whether the HD control set is in force. It follows the code at start-up and when the device
    /// identifies itself, but choosing "Set as RORU" raises it before the HD controls are shown.
    bool hdFlag() const { return m_hdFlag; }
    /// The name the status bar shows for the model.
    const QString& modelName() const { return m_modelName; }
    /// Whether the device last reported an HD video mode.
    bool hdVideo() const { return m_hdVideo; }
    /// How many logo slots the model has: 4 for the HD model, otherwise the model code.
    int slotLimit() const { return m_modelNumber == kHdModel ? 4 : m_modelNumber; }

    void setModelNumber(int code);
    void setHdFlag(bool hd);
    void setModelName(const QString& name);
    void setHdVideo(bool hd);

Q_SIGNALS:
    /// Something above changed (the slot limit may have).
    void changed();

private:
    int m_modelNumber = kHdModel;
    bool m_hdFlag = false;
    QString m_modelName = QStringLiteral("RORU");
    bool m_hdVideo = false;
};

} // namespace hdv
