#!/usr/bin/env python3
"""Draws a hardware module as a Graphviz graph, the way AIGs are drawn.

    varn-opt --mlir-print-op-generic design.mlir | ir-dot.py > design.dot
    dot -Tsvg design.dot -o design.svg

Reads the generic form of the IR (one op per line, as varn-opt prints it)
and writes one graph per `ondo.module`: inputs at the bottom, AND gates as
circles, registers as boxes (their next values come in dashed), outputs and
properties at the top. An edge into an inverted operand ends in a dot; an `mavo.aig.and_inv` of one operand (an
inverter or a buffer) becomes such an edge, not a node. Clock edges are left
out. Ops of other kinds are drawn as boxes named after the op.
"""
import re
import sys

OP = re.compile(r'^\s*(?:(%[\w$.-]+) = )?"([\w.]+)"\(([^)]*)\)(.*)$')
MODULE = re.compile(r'"ondo\.module"\(\).*input_names = \[([^\]]*)\]'
                    r'.*output_names = \[([^\]]*)\].*sym_name = "([^"]*)"')
BLOCK = re.compile(r'^\s*\^bb0\((.*)\):')
STRING = re.compile(r'"((?:[^"\\]|\\.)*)"')


def attr(rest, name):
    match = re.search(r'\b%s = "((?:[^"\\]|\\.)*)"' % name, rest)
    return match.group(1) if match else None


def quote(text):
    return '"%s"' % (text.replace("\\", "\\\\").replace('"', '\\"')
                     .replace("\n", "\\n"))


class Graph:
    """The nodes and edges of one module, made once all its ops are read:
    in a graph region an op may use values defined after it."""

    def __init__(self, name, inputs, outputs):
        self.name, self.inputs, self.outputs = name, inputs, outputs
        self.lines, self.drivers, self.aliases, self.ops = [], {}, {}, []
        self.count = 0

    def node(self, label, shape, rank=None):
        self.count += 1
        name = "n%d" % self.count
        self.lines.append("  %s [label=%s, shape=%s];" % (name, quote(label),
                                                           shape))
        if rank:
            self.lines.append("  { rank=%s; %s; }" % (rank, name))
        return name

    def resolve(self, value):
        """The node that drives `value`, and whether it arrives inverted."""
        flip = False
        for _ in range(len(self.aliases) + 1):
            if value not in self.aliases:
                break
            value, inverted = self.aliases[value]
            flip ^= inverted
        return self.drivers.get(value), flip

    def edge(self, value, target, inverted=False, feedback=False):
        source, flip = self.resolve(value)
        if source is None:
            return
        style = ["arrowhead=%s" % ("dot" if inverted != flip else "none")]
        if feedback:
            style += ["style=dashed", "constraint=false"]
        self.lines.append("  %s -> %s [%s];" % (source, target,
                                                 ", ".join(style)))

    def add_node(self, result, name, operands, rest):
        """Makes the op's node; returns it, or None for an op drawn as an
        edge or as nodes of its own (the outputs)."""
        if name == "mavo.aig.and_inv":
            match = re.search(r"inverted = array<i1: ([^>]*)>", rest)
            inverted = ([w.strip() == "true" for w in match.group(1).split(",")]
                        if match else [False] * len(operands))
            if len(operands) == 1:
                self.aliases[result] = (operands[0], inverted[0])
                return None
            node = self.node("", "circle")
        elif name == "rilt.compreg":
            node = self.node(attr(rest, "name") or "register", "box", "min")
        elif name == "ondo.constant":
            node = self.node("1" if "value = true" in rest else "0",
                             "plaintext", "min")
        elif name == "ondo.output":
            return None
        else:
            label = name
            if attr(rest, "label"):
                label += "\n" + attr(rest, "label")
            node = self.node(label, "box",
                             "max" if name.startswith("pesk.") else None)
        if result:
            self.drivers[result] = node
        return node

    def finish(self):
        nodes = [self.add_node(*op) for op in self.ops]
        for node, (result, name, operands, rest) in zip(nodes, self.ops):
            if name == "ondo.output":
                for value, label in zip(operands, self.outputs):
                    self.edge(value, self.node(label, "invtriangle", "max"))
            elif name == "rilt.compreg":
                self.edge(operands[0], node, feedback=True)
            elif name == "mavo.aig.and_inv" and node:
                match = re.search(r"inverted = array<i1: ([^>]*)>", rest)
                inverted = ([w.strip() == "true"
                             for w in match.group(1).split(",")]
                            if match else [False] * len(operands))
                for value, inv in zip(operands, inverted):
                    self.edge(value, node, inv)
            elif node:
                for value in operands:
                    self.edge(value, node)
        return ["digraph %s {" % quote(self.name), "  rankdir=BT;",
                "  node [fontname=Helvetica];"] + self.lines + ["}"]


def main():
    graphs, graph = [], None
    for line in sys.stdin:
        module = MODULE.search(line)
        if module:
            graph = Graph(module.group(3), STRING.findall(module.group(1)),
                          STRING.findall(module.group(2)))
            continue
        if graph is None:
            continue
        block = BLOCK.match(line)
        if block:
            args = [a.split(":")[0].strip() for a in block.group(1).split(",")]
            for arg, label in zip(args, graph.inputs):
                if label != "clock":
                    graph.drivers[arg] = graph.node(label, "triangle", "min")
            continue
        op = OP.match(line)
        if not op:
            continue
        result, name, operands, rest = op.groups()
        operands = [o.strip() for o in operands.split(",") if o.strip()]
        graph.ops.append((result, name, operands, rest))
        if name == "ondo.output":
            graphs.append(graph.finish())
            graph = None
    if not graphs:
        sys.exit("ir-dot.py: no 'ondo.module' in the generic IR on stdin")
    print("\n".join("\n".join(g) for g in graphs))


if __name__ == "__main__":
    main()
