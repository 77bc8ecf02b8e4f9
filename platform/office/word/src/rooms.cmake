# The Word library's rooms: the text model; the file filters (odf) and the page layout, each on the
# model; the automation objects, with the host's window built on them, on all three.
include(${CMAKE_CURRENT_SOURCE_DIR}/../cmake/rooms.cmake)
kitra_office_rooms_complete(kitra_office_word)
kitra_office_room(kitra_office_word model)
kitra_office_room(kitra_office_word odf ON model)
kitra_office_room(kitra_office_word layout ON model)
kitra_office_room(kitra_office_word objects ON model odf layout)
kitra_office_rooms_test(kitra_office_word office_word_rooms.Includes.EachRoomReachesOnlyTheRoomsBelowIt
  HEADERS model=model.h,chunked.h odf=odf_text.h objects=objects.h,host.h,document_widget.h)
