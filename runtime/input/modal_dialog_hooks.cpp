/*
 * Defines the shared dialog hooks, both null until something sets them.
 */
#include "runtime/input/modal_dialog_hooks.h"

ModalDialogHooks g_ModalDialogHooks;
