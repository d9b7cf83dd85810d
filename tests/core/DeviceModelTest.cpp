/*
 * Checks that DeviceModel's slot limit follows the model code, and that its changed signal fires
 * once for each real change and never for a repeated value.
 */
#include "core/state/DeviceModel.h"

#include <gtest/gtest.h>

using namespace hdv;

TEST(DeviceModel, TheHdModelHasFourSlotsEveryOtherModelAsManyAsItsCode) {
    DeviceModel model;
    // Code 5 is the only case where the slot count differs from the code: it gives 4.
    for (const auto& [code, slots] : {std::pair{1, 1}, {3, 3}, {4, 4}, {5, 4}, {7, 7}, {15, 15}, {31, 31}}) {
        model.setModelNumber(code);
        EXPECT_EQ(model.slotLimit(), slots) << "model " << code;
    }
}

TEST(DeviceModel, AnnouncesEachChangeOnceAndNothingWhenAValueStaysTheSame) {
    DeviceModel model;
    int announced = 0;
    QObject::connect(&model, &DeviceModel::changed, [&] { ++announced; });

    model.setModelNumber(7);
    model.setModelNumber(7);
    model.setHdFlag(true);
    model.setHdFlag(true);
    model.setHdVideo(true);
    model.setModelName(model.modelName());
    EXPECT_EQ(announced, 3);
}
