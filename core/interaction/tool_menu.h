// The custom-tool menu and the tool-folder documents it lists.
#pragma once

void ToolMenuFreeFolderDocs();
