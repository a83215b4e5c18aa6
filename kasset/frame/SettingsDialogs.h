// The plugin's three settings dialogs: the general one, and the request one for a local or a
// remote Arvid. Each edits a copy of its settings and takes and saves them only when the user
// confirms.
#pragma once

namespace kasset {

// Index 0: the general dialog; 1: the request dialog for a local or a remote Arvid, as
// SituatedLocally stands now. True when the user confirmed and the settings were saved. The
// remote dialog takes no request folder or rule that a request line could not carry: it
// names the value and comes back for correcting.
// Throws RegistryError when a value cannot be written (settings already taken stay changed).
bool ShowConfiguration(int index);

}  // namespace kasset
