#pragma once

#include "model/Notebook.h"

namespace notes {

// The starter notebook the catalogue writes on a first start with an empty library:
// "はじめの一冊" in the folder "スタートガイド", one dotted page. Never fails.
NotebookPtr welcomeNotebook();

}  // namespace notes
