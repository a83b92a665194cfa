// The tool palette model. Stands in for the palette module: there is no
// palette to re-synchronise yet.
#pragma once

// Re-syncs the palette when its selection is the custom-tools button.
void PaletteRefreshCustomButton();
