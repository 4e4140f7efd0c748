# Raspberry Pi boards under a 64-bit system and other 64-bit ARM machines (Debian arm64), run
# under qemu-user.
set(rg_cross_processor aarch64)
set(rg_cross_triplet aarch64-linux-gnu)
set(rg_cross_multiarch aarch64-linux-gnu)
set(rg_cross_qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
