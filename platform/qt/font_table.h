// The installed-font table. Until it exists its shut-down hook does nothing.
#pragma once

void FontTableTerm();
