#pragma once

namespace hdv::ui {

/// Option buttons whose group the form decides (Qt's own exclusivity is off, so the last one can be
/// cleared) are still one-of-a-group choices: a screen reader is told they are radio buttons, with their
/// own caption as the name, not check boxes as Qt would report them. Installed once for the application.
void InstallAccessibleOptions();

} // namespace hdv::ui
