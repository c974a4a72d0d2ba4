ondo.module @m("a": i1) -> ("x": i1) {
^bb0(%a: i1):
  %0 = "other.op"(%a) : (i1) -> i1
  ondo.output %0 : i1
}
