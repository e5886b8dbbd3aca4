# Photo sources and the image editor: the editing arithmetic on pictures with known pixels, the
# windows over a fake camera, and a scan through SANE's "test" backend.
korv_add_test(tst_photo WRITE_CHECK SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_photo.cpp ${CMAKE_CURRENT_LIST_DIR}/FakeFrameSource.h
              LIBS korv_personnel_windows GUI SMALL_DISK)
korv_add_test(tst_photo_card WRITE_CHECK SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_photo_card.cpp ${CMAKE_CURRENT_LIST_DIR}/PersonnelFixture.h
              LIBS korv_personnel_windows korv_dbtest GUI)
