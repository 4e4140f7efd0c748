# 32-bit PCs (Debian i386); this machine runs its programs and tests itself.
set(rg_cross_processor i686)
set(rg_cross_triplet i686-linux-gnu)
set(rg_cross_multiarch i386-linux-gnu)
set(rg_cross_qemu "")
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
