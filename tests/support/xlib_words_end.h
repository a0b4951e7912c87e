// Included last by a test file that includes Xlib, directly or through a
// support header. Test programs compile their files in batches, one translation
// unit each, and Xlib's macros for these words would otherwise rewrite the
// names of the files compiled after it (`Shape::None`, `Bool(true)`, ...).
// Xlib is read once per translation unit, so a later file of the batch that
// needs one of these macros includes Xlib's header after a file without it.
#undef None
#undef Bool
#undef Status
#undef True
#undef False
#undef KeyPress
#undef KeyRelease
#undef DestroyAll
