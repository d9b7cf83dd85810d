/*
 * Setters of the device model. Each one stores its value through assign and emits changed() only
 * when the stored value really differs, so writing the same value again stays silent.
 */
#include "core/state/DeviceModel.h"

namespace hdv {
namespace {

// Reports whether the field changed. An equal value leaves the field untouched and returns false,
// which is what keeps repeated writes from emitting changed().
template <typename T> bool assign(T& field, const T& value) {
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

void DeviceModel::setModelNumber(int code) {
    if (assign(m_modelNumber, code))
        Q_EMIT changed();
}

void DeviceModel::setHdFlag(bool hd) {
    if (assign(m_hdFlag, hd))
        Q_EMIT changed();
}

void DeviceModel::setModelName(const QString& name) {
    if (assign(m_modelName, name))
        Q_EMIT changed();
}

void DeviceModel::setHdVideo(bool hd) {
    if (assign(m_hdVideo, hd))
        Q_EMIT changed();
}

} // namespace hdv
